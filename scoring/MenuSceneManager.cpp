#include "scoring/MenuSceneManager.h"

#include <string>

#include "platform/Log.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"

namespace rw {

void MenuSceneManager::ShowScores() {
    KeyValueStore& store = prefs();
    // The hand-over is read once: a second look without a new run shows 0.
    if (store.HasKey(prefkeys::kCurrentScorePS)) {
        currentScore = store.GetInt(prefkeys::kCurrentScorePS);
        store.DeleteKey(prefkeys::kCurrentScorePS);
    } else {
        currentScore = 0;
    }
    highScore = store.GetInt(prefkeys::kHighScorePS, 0);
    if (currentScore > highScore) {
        log::Info("NEW HIGH SCORE");
        highScore = currentScore;
        store.SetInt(prefkeys::kHighScorePS, highScore);
    }
    if (currentScoreText) currentScoreText->text = std::to_string(currentScore);
    if (highScoreText) highScoreText->text = std::to_string(highScore);
}

}  // namespace rw
