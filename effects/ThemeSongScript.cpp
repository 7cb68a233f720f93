/*
 * Plays one of two songs through the AudioSource on its object and keeps a single music object
 * across scene loads. PickSong sets the clip, silences the source and raises isChangingSong;
 * Update then runs ChangeSong each frame until the fade has lasted changeDuration. PickSong and
 * Start both look up the source, so a song can be picked before Start has run.
 */
#include "effects/ThemeSongScript.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/audio/AudioSource.h"

namespace rw {

namespace {

constexpr const char* kGameSong = "Gamesong";
constexpr const char* kMenuSong = "Menusong";

// Climbs to the topmost ancestor; an object without a parent is its own root.
GameObject& RootOf(GameObject& object) {
    Transform* t = &object.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

}  // namespace

void ThemeSongScript::Awake() {
    SetUpSingleton();
}

// The search counts this instance too, so two or more means another one exists.
void ThemeSongScript::SetUpSingleton() {
    // The instance from an earlier load of the scene is already playing; a newer one goes.
    if (scene().FindObjectsOfType<ThemeSongScript>(true).size() >= 2)
        scene().Destroy(gameObject());
    else
        scene().DontDestroyOnLoad(RootOf(gameObject()));
}

void ThemeSongScript::Start() {
    _audioSource = gameObject().GetComponent<AudioSource>();
}

// The source is null until Start or PickSong has looked it up, and an enable before that does
// nothing.
void ThemeSongScript::OnEnable() {
    // Switching the music back on (the music setting) resumes the song last picked: a silent
    // source stops, and nothing else would start it again until the next pick.
    if (_audioSource && !_audioSource->clip.empty() && !_audioSource->isPlaying())
        _audioSource->Play();
}

void ThemeSongScript::Update() {
    if (isChangingSong) ChangeSong();
}

void ThemeSongScript::PickSong(std::string musicType) {
    _audioSource = gameObject().GetComponent<AudioSource>();
    if (!_audioSource) {
        log::Error("error");
        return;
    }
    const char* target = musicType == "GameMusic" ? kGameSong : kMenuSong;
    // Picking the song already set leaves volume and fade alone, so it plays on without a dip.
    if (_audioSource->clip != target) {
        _audioSource->volume = 0;
        isChangingSong = true;
    }
    _audioSource->clip = target;
    // A source that is not audible gets its clip but is not started; OnEnable can start it later
    // from that clip.
    if (!_audioSource->isPlaying() && _audioSource->audible()) _audioSource->Play();
}

void ThemeSongScript::ChangeSong() {
    counter += time().deltaTime;
    // A duration of zero or less gives full volume at once and avoids the division. With 5 seconds
    // and counter at 1.25, t is 0.25 and a target of 0.5 gives 0.125.
    const float t = changeDuration > 0 ? std::clamp(counter / changeDuration, 0.0f, 1.0f) : 1.0f;
    if (_audioSource) _audioSource->volume = std::lerp(0.0f, volume, t);
    if (counter >= changeDuration) {
        isChangingSong = false;
        counter = 0;
    }
}

void RegisterThemeSongScript(Registry& r) {
    r.Class<ThemeSongScript>("ThemeSongScript")
        .Operation("PickSong", &ThemeSongScript::PickSong)
        .Field("isChangingSong", &ThemeSongScript::isChangingSong)
        .Field("volume", &ThemeSongScript::volume)
        .Field("counter", &ThemeSongScript::counter)
        .Field("changeDuration", &ThemeSongScript::changeDuration)
        .Snapshot([](const ThemeSongScript& t, JsonWriter& json) {
            // Looked up afresh, as the cached pointer may not be set yet; without a source the key
            // still gets a value, null.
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
