#include "ui/GameRestarter.h"

#include "platform/Scene.h"

namespace rw {

void GameRestarter::Awake() {
    // One instance lives on across loads; the copy each new scene brings removes itself.
    if (scene().FindObjectsOfType<GameRestarter>(true).size() < 2)
        scene().DontDestroyOnLoad(gameObject());
    else
        scene().Destroy(gameObject());
}

void GameRestarter::IsGameRestarting(bool& restarting) {
    restarting = restartGame;
    if (restartGame) restartGame = false;
}

}  // namespace rw
