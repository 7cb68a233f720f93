#include "content/Audio.h"

#include "effects/ThemeSongScript.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"

namespace rw {

void BuildMusicPlayer(Scene& scene) {
    GameObject& music = scene.CreateObject("Music");
    music.SetTag("Music");
    auto& source = music.AddComponent<AudioSource>();
    // Both songs are loops; the player only ever swaps one for the other.
    source.loop = true;
    music.AddComponent<ThemeSongScript>();
}

void DescribeAudio(Registry& registry) {
    registry.Class<ThemeSongScript>("ThemeSongScript")
        .Operation("PickSong", &ThemeSongScript::PickSong)
        .Field("isChangingSong", &ThemeSongScript::isChangingSong)
        .Field("volume", &ThemeSongScript::volume)
        .Field("counter", &ThemeSongScript::counter)
        .Field("changeDuration", &ThemeSongScript::changeDuration)
        .Snapshot([](const ThemeSongScript& t, JsonWriter& json) {
            const auto* source = t.gameObject().GetComponent<AudioSource>();
            json.Key("source");
            if (!source) {
                json.Null();
                return;
            }
            json.BeginObject();
            json.Field("clip", source->clip);
            json.Field("volume", source->volume);
            json.Field("isPlaying", source->isPlaying());
            json.EndObject();
        });
}

}  // namespace rw
