/*
 * Polls input once a frame and requests the game scene on the press itself, not while the button
 * is held.
 */
#include "ui/MainMenuScript.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Registry.h"
#include "ui/SceneNumbers.h"

namespace rw {

void MainMenuScript::Update() {
    if (input().GetButtonDown("StartGame")) engine().LoadScene(scene_numbers::kGame);
}

void RegisterMainMenuScript(Registry& r) {
    r.Class<MainMenuScript>("MainMenuScript");
}

}  // namespace rw
