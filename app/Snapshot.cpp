#include "app/Snapshot.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"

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
        std::visit([&](const auto& v) { json.Value(v); }, e.value);
    }
    json.EndObject();
    // Every screen (a root with a canvas) and whether it shows, then what can be pressed now.
    Scene& scene = engine.scene();
    json.Key("screens").BeginObject();
    for (Canvas* c : scene.FindObjectsOfType<Canvas>(true))
        json.Field(c->gameObject().name(), c->gameObject().activeInHierarchy());
    json.EndObject();
    json.Key("buttons").BeginArray();
    for (Button* b : scene.FindObjectsOfType<Button>())
        if (b->interactable) json.Value(b->gameObject().name());
    json.EndArray();
    registry.WriteBehaviours(scene, json);
    json.EndObject();
    return json.str();
}

}  // namespace rw
