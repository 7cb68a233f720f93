/*
 * Opens and closes the developer screen and keeps its status line current. Update polls the input
 * and rewrites the status while the menu is open, and the registered operations drive the same
 * methods by name. The object pointers may be null, so they are checked before use.
 */
#include "devtools/DevMenu.h"

#include <string>

#include "devtools/FPSDisplay.h"
#include "devtools/Noclip.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "scoring/ScoreDeneme.h"
#include "ui/PrefKeys.h"
#include "ui/SceneNumbers.h"

namespace rw {

namespace {

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

}  // namespace

// Read from the menu object rather than from a flag, so there is no second state to keep in step.
// Without a menu the answer is false.
bool DevMenu::isOpen() const {
    return menu && menu->activeSelf();
}

void DevMenu::Update() {
    Input& in = input();
    // The toggle wins over Escape when both arrive in one frame, and the refresh below runs last,
    // so a menu just closed is not refreshed.
    if (in.GetButtonDown(kToggleButton)) {
        Toggle();
    } else if (isOpen() && in.GetKeyDown(Key::Escape)) {
        Close();
        // Consumed so that handlers updating later in this frame do not act on the same press.
        in.ConsumeKeyDown(Key::Escape);
    }
    if (isOpen()) RefreshStatus();
}

void DevMenu::Open() {
    if (!menu) return;
    menu->SetActive(true);
    RefreshStatus();
}

void DevMenu::Close() {
    if (menu) menu->SetActive(false);
}

void DevMenu::Toggle() {
    if (isOpen())
        Close();
    else
        Open();
}

void DevMenu::ShowFpsCounter() {
    if (fpsCounter) fpsCounter->SetActive(!fpsCounter->activeSelf());
    RefreshStatus();
}

void DevMenu::OpenTuningPage() {
    engine().LoadScene(scene_numbers::kTuning);
}

void DevMenu::RefreshStatus() {
    if (!statusText) return;
    const Scene& s = scene();
    const auto* label = s.FindObjectOfType<FPSDisplay>(true);
    const auto* noclip = s.FindObjectOfType<Noclip>(true);
    std::string status = "COINS " + std::to_string(prefs().GetInt(prefkeys::kCoin, 0));
    status += "   NOCLIP ";
    // Inverted on purpose: the field is true while contacts happen, so false reads as ON. A
    // missing Noclip reads as OFF.
    status += OnOff(noclip && !noclip->noclip);
    status += "\nFPS LABEL ";
    status += OnOff(label && label->isFPSOn);
    status += "   COUNTER ";
    status += OnOff(fpsCounter && fpsCounter->activeSelf());
    status += "   TEST " + std::to_string(ScoreDeneme::score);
    // Assigned only on a difference, since this runs every frame while the menu is open.
    if (statusText->text != status) statusText->text = std::move(status);
}

void TuningPageExit::BackToGame() {
    engine().LoadScene(scene_numbers::kGame);
}

void RegisterDevMenu(Registry& r) {
    r.Class<DevMenu>("DevMenu")
        .Operation("Open", &DevMenu::Open)
        .Operation("Close", &DevMenu::Close)
        .Operation("Toggle", &DevMenu::Toggle)
        .Operation("ShowFpsCounter", &DevMenu::ShowFpsCounter)
        .Operation("OpenTuningPage", &DevMenu::OpenTuningPage)
        .Computed("open", [](const DevMenu& d) { return d.isOpen(); })
        .Computed("status",
                  [](const DevMenu& d) { return d.statusText ? d.statusText->text : ""; });
    r.Class<TuningPageExit>("TuningPageExit").Operation("BackToGame", &TuningPageExit::BackToGame);
}

}  // namespace rw
