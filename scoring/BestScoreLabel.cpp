/*
 * Writes the stored best into the text at each enabling and at start, hiding the label while the
 * best is zero or below.
 */
#include "scoring/BestScoreLabel.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefReads.h"

namespace rw {

void BestScoreLabel::OnEnable() {
    Refresh();
}

void BestScoreLabel::Start() {
    Refresh();
}

void BestScoreLabel::Refresh() {
    const std::int32_t best = prefreads::HighScore(prefs());
    Show(label, best > 0);
    if (text) text->text = "BEST " + std::to_string(best);
}

}  // namespace rw
