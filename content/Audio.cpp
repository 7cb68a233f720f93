#include "content/Audio.h"

#include "effects/ThemeSongScript.h"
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

}  // namespace rw
