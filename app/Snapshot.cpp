#include "app/Snapshot.h"

#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"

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
    registry.WriteBehaviours(engine.scene(), json);
    json.EndObject();
    return json.str();
}

}  // namespace rw
