/*
 * Drives the intro from the welcome page to the steering choice and on to the main menu. A choice
 * is stored, marked on screen and applied to the controls in the same call, so the player can
 * switch back and forth before finishing. Finishing sets a stored flag and hands over to
 * CoreButtonHandler.
 */
#include "ui/IntroSettingsScript.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "ui/ControlButtonsOrganizer.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

void IntroSettingsScript::NextButton() {
    // Both pages are checked before either changes, so a short list leaves the screen as it was.
    if (introSettings.size() < 2) {
        log::Error("the intro has ", introSettings.size(), " pages; it needs two");
        return;
    }
    Show(introSettings[0], false);
    Show(introSettings[1], true);
}

void IntroSettingsScript::ChooseGyro() {
    // Written before ApplyControls, since the organizer is passed no choice.
    prefs().SetInt(prefkeys::kGyroEnabled, 1);
    Show(blackBlocks[1], true);
    Show(blackBlocks[0], false);
    ApplyControls();
}

void IntroSettingsScript::ChooseButtons() {
    prefs().SetInt(prefkeys::kGyroEnabled, 0);
    Show(blackBlocks[1], false);
    Show(blackBlocks[0], true);
    ApplyControls();
}

void IntroSettingsScript::IntroFinished() {
    KeyValueStore& store = prefs();
    prefreads::GyroEnabled(store);
    // Stored ahead of the lookup, so the flag is kept even if no handler is found.
    store.SetInt(prefkeys::kIsGameNew, 1);
    if (auto* handler = scene().FindObjectOfType<CoreButtonHandler>(true))
        handler->BackToMainMenu();
    else
        log::Error("the intro found no CoreButtonHandler to open the main menu");
}

void IntroSettingsScript::ApplyControls() {
    // The in-run controls are hidden during the intro; the organizer is found all the same.
    if (auto* organizer = scene().FindObjectOfType<ControlButtonsOrganizer>(true))
        organizer->ApplyControlLayout();
}

void RegisterIntroSettingsScript(Registry& r) {
    r.Class<IntroSettingsScript>("IntroSettingsScript")
        .Operation("NextButton", &IntroSettingsScript::NextButton)
        .Operation("ChooseGyro", &IntroSettingsScript::ChooseGyro)
        .Operation("ChooseButtons", &IntroSettingsScript::ChooseButtons)
        .Operation("IntroFinished", &IntroSettingsScript::IntroFinished);
}

}  // namespace rw
