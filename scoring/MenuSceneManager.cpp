/*
 * Fills the score screen from the saved state. ShowScores takes the last run's score out of the
 * store, raises the stored best when that score is higher, and writes both numbers to their texts.
 * Start serves only the tuning scene and does nothing in any other.
 */
#include "scoring/MenuSceneManager.h"

#include <string>

#include "devtools/Settings.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"
#include "ui/SceneNumbers.h"

namespace rw {

void MenuSceneManager::Start() {
    if (engine().activeScene() != scene_numbers::kTuning) return;
    if (auto* page = scene().FindObjectOfType<Settings>(true))
        page->PageNo(1);
    else
        log::Error("error: the tuning scene has no tuning page to open");
}

void MenuSceneManager::ShowScores() {
    KeyValueStore& store = prefs();
    // The hand-over is read once: a second look without a new run shows 0.
    if (store.HasKey(prefkeys::kCurrentScorePS)) {
        currentScore = prefreads::Int(store, prefkeys::kCurrentScorePS).value_or(0);
        store.DeleteKey(prefkeys::kCurrentScorePS);
    } else {
        currentScore = 0;
    }
    highScore = prefreads::HighScore(store);
    // Strictly above, so an equal score writes nothing. With a best of 120, a run of 150 stores
    // 150 and shows it for both; a second call then shows 0 and 150.
    if (currentScore > highScore) {
        log::Info("NEW HIGH SCORE");
        highScore = currentScore;
        store.SetInt(prefkeys::kHighScorePS, highScore);
    }
    if (currentScoreText) currentScoreText->text = std::to_string(currentScore);
    if (highScoreText) highScoreText->text = std::to_string(highScore);
}

void RegisterMenuSceneManager(Registry& r) {
    r.Class<MenuSceneManager>("MenuSceneManager")
        .Field("currentScore", &MenuSceneManager::currentScore)
        .Field("highScore", &MenuSceneManager::highScore);
}

}  // namespace rw
