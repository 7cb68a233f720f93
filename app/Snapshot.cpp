#include "app/Snapshot.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"

namespace rw {

std::string Snapshot(Engine& engine, const Registry& registry) {
    JsonWriter json;
    json.BeginObject();
    json.Field("frame", engine.time().frameCount);
    json.Field("time", engine.time().time);
    json.Field("scene", engine.activeScene());
    json.Key("prefs").BeginObject();
    for (const StoredEntry& e : engine.prefs().All()) {
        json.Key(e.key);
        const auto& hidden = prefkeys::kHiddenKeys;
        if (std::find(hidden.begin(), hidden.end(), e.key) != hidden.end())
            json.Value("(hidden)");
        else
            std::visit([&](const auto& v) { json.Value(v); }, e.value);
    }
    json.EndObject();
    // Every screen (a root with a canvas) and whether it shows, then what can be pressed now.
    Scene& scene = engine.scene();
    json.Key("screens").BeginObject();
    for (Canvas* c : scene.FindObjectsOfType<Canvas>(true))
        json.Field(c->gameObject().name(), c->gameObject().activeInHierarchy());
    json.EndObject();
    // A button counts when a tap at its centre (where `click` taps) would press it: not one under
    // an overlay, a dialog's backdrop or the house clip.
    UiSystem& ui = engine.ui();
    ui.Layout(scene);  // what the script's calls changed since the frame shows now
    json.Key("buttons").BeginArray();
    for (Button* b : scene.FindObjectsOfType<Button>()) {
        Rect at;
        if (b->interactable && ui.ScreenRect(b->gameObject(), at) &&
            ui.PressTarget(scene, at.center()) == &b->gameObject())
            json.Value(b->gameObject().name());
    }
    json.EndArray();
    registry.WriteBehaviours(scene, json);
    json.EndObject();
    return json.str();
}

}  // namespace rw
