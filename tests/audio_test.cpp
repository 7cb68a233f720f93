// The sound: the mixer heard through its rendered output, the music player's fades and its life
// across scene loads, the synthesised clips, and the desktop device's fallback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "content/Audio.h"
#include "content/Synth.h"
#include "effects/ThemeSongScript.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrameSamples = Mixer::kSampleRate / 60;  // 800: a frame's audio, exactly

// A sine of the given peak on both channels; 600 Hz fits a whole number of cycles in a frame's
// audio, so a frame's RMS is exactly peak / sqrt(2) times its gain.
AudioClip Tone(std::string name, float peak, double seconds, float hz = 600) {
    AudioClip clip;
    clip.name = std::move(name);
    const int frames = static_cast<int>(seconds * Mixer::kSampleRate);
    clip.samples.resize(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v =
            peak * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / Mixer::kSampleRate));
        clip.samples[2 * i] = clip.samples[2 * i + 1] = v;
    }
    return clip;
}

float Peak(const float* s, std::size_t n) {
    float p = 0;
    for (std::size_t i = 0; i < n; ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}
float Peak(const std::vector<float>& s) {
    return Peak(s.data(), s.size());
}
float Rms(const float* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}
float Rms(const std::vector<float>& s) {
    return Rms(s.data(), s.size());
}

// An engine whose scene the test builds, and whose audio the test pulls as a device would.
class AudioTest : public ::testing::Test {
protected:
    void Load(std::function<void(Scene&)> build) {
        engine.RegisterScene(1, std::move(build));
        engine.LoadSceneNow(1);
    }
    // Runs frames without a device: the mixer keeps time by itself.
    void Frames(int n) {
        mixer.SetDeviceAttached(false);
        for (int k = 0; k < n; ++k) engine.Frame(kFrame);
    }
    // Plays the device: each frame, then that frame's worth of audio, appended to heard.
    std::vector<float> Play(int frames) {
        mixer.SetDeviceAttached(true);
        std::vector<float> heard;
        for (int k = 0; k < frames; ++k) {
            engine.Frame(kFrame);
            const std::size_t at = heard.size();
            heard.resize(at + kFrameSamples * 2);
            mixer.Render(heard.data() + at, kFrameSamples);
        }
        return heard;
    }

    MemoryStore store;
    Engine engine{store};
    Mixer& mixer = engine.audio();
};

// ---- The mixer ---------------------------------------------------------------------------------

class AudioMixer : public AudioTest {
protected:
    // One object with a source, and a child-of relation to test the hierarchy.
    void LoadSource() {
        Load([this](Scene& s) {
            parent = &s.CreateObject("parent");
            object = &s.CreateObject("speaker", &parent->transform());
            source = &object->AddComponent<AudioSource>();
        });
    }
    GameObject* parent = nullptr;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioMixer, OneShotIsHeardAtItsVolumeTimesTheSources) {
    mixer.AddClip(Tone("Ping", 0.8f, 1.0));
    struct Case {
        float sourceVolume, volumeScale;
    };
    for (const Case c : {Case{1, 1}, Case{0.5f, 1}, Case{1, 0.3f}, Case{0.8f, 0.5f}}) {
        SCOPED_TRACE(::testing::Message() << c.sourceVolume << " x " << c.volumeScale);
        LoadSource();
        source->volume = c.sourceVolume;
        source->PlayOneShot("Ping", c.volumeScale);
        ASSERT_EQ(source->oneShots().size(), 1u);
        EXPECT_FLOAT_EQ(source->oneShots()[0].volume, c.sourceVolume * c.volumeScale);
        const std::vector<float> heard = Play(30);  // half a second, inside the clip
        const float gain = c.sourceVolume * c.volumeScale;
        EXPECT_NEAR(Peak(heard), 0.8f * gain, 1e-3f);
        EXPECT_NEAR(Rms(heard), 0.8f * gain / std::numbers::sqrt2_v<float>, 1e-3f);
    }
}

TEST_F(AudioMixer, SilencedSourceStopsAndStaysStoppedWhenHeardAgain) {
    mixer.AddClip(Tone("Hum", 0.5f, 2.0));
    mixer.AddClip(Tone("Ping", 0.5f, 2.0, 1200));
    struct Case {
        const char* how;
        std::function<void(bool)> silence;
    };
    const Case cases[] = {
        {"object inactive", [this](bool on) { object->SetActive(!on); }},
        {"parent inactive", [this](bool on) { parent->SetActive(!on); }},
        {"source disabled", [this](bool on) { source->enabled = !on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        LoadSource();
        source->clip = "Hum";
        source->loop = true;
        source->Play();
        source->PlayOneShot("Ping");
        ASSERT_GT(Rms(Play(2)), 0.3f);

        c.silence(true);
        EXPECT_FALSE(source->isPlaying());
        source->PlayOneShot("Ping");
        source->Play();
        EXPECT_EQ(source->oneShotCount(), 1u) << "a silent source starts nothing";
        EXPECT_EQ(Peak(Play(2)), 0.0f);

        // Like a speaker switched back on: the clip and the one-shot it cut do not resume.
        c.silence(false);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(Peak(Play(2)), 0.0f);
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(Rms(Play(2)), 0.5f / std::numbers::sqrt2_v<float>, 1e-3f);
    }
}

TEST_F(AudioMixer, ManyOverlappingOneShotsNeverClip) {
    mixer.AddClip(Tone("Boom", 0.9f, 1.0));
    LoadSource();
    for (int k = 0; k < 40; ++k) source->PlayOneShot("Boom");
    const std::vector<float> heard = Play(30);
    EXPECT_LE(Peak(heard), 1.0f);
    EXPECT_GT(Peak(heard), 0.9f) << "limited, not muted";
}

TEST_F(AudioMixer, WithoutDeviceClipsEndInGameTime) {
    mixer.AddClip(Tone("Short", 0.5f, 0.5));
    LoadSource();
    AudioSource& once = *source;
    once.clip = "Short";
    once.Play();
    AudioSource& looped = object->AddComponent<AudioSource>();
    looped.clip = "Short";
    looped.loop = true;
    looped.Play();

    Frames(24);  // 0.4 s
    EXPECT_TRUE(once.isPlaying());
    EXPECT_NEAR(once.time(), 0.4, 1e-3);
    Frames(12);  // 0.6 s
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.time(), 0.1, 1e-3);
}

TEST_F(AudioMixer, ClipMadeLaterTakesOverWherePlaybackIs) {
    std::promise<std::shared_ptr<const AudioClip>> made;
    mixer.AddClipLater("song", 4 * Mixer::kSampleRate, made.get_future().share());
    LoadSource();
    source->clip = "song";
    source->loop = true;
    source->Play();
    // Until its sound comes the song is silence that keeps time.
    EXPECT_EQ(Peak(Play(60)), 0.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 1.0, 0.02);
    EXPECT_EQ(mixer.clipsToCome(), 1);

    made.set_value(std::make_shared<const AudioClip>(Tone("song", 0.5f, 4)));
    const std::vector<float> heard = Play(60);
    EXPECT_EQ(mixer.clipsToCome(), 0);
    EXPECT_NEAR(Rms(heard.data() + heard.size() / 2, heard.size() / 2), 0.5f / std::sqrt(2.0f),
                0.01f);
    EXPECT_NEAR(source->time(), 2.0, 0.02) << "the position carries on";

    // A sound of another length than playback kept time by is refused, and says so.
    std::promise<std::shared_ptr<const AudioClip>> wrong;
    mixer.AddClipLater("other", Mixer::kSampleRate, wrong.get_future().share());
    wrong.set_value(std::make_shared<const AudioClip>(Tone("other", 0.5f, 2)));
    log::Capture log;
    Frames(1);
    EXPECT_TRUE(log.Contains(log::Level::Error, "other"));
    EXPECT_EQ(mixer.FindClip("other")->frames(), Mixer::kSampleRate);
}

TEST_F(AudioMixer, MissingClipIsReportedOnceAndPlaysSilence) {
    mixer.AddClip(Tone("Hum", 0.5f, 2.0));
    LoadSource();
    log::Capture log(log::Level::Error);
    source->clip = "Nowhere";
    source->Play();
    source->PlayOneShot("Nothing");
    source->PlayOneShot("Nothing");
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Peak(Play(3)), 0.0f);
    source->Play();
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.Contains(log::Level::Error, "Nowhere"));
    EXPECT_TRUE(log.Contains(log::Level::Error, "Nothing"));

    // A known clip set later plays.
    source->clip = "Hum";
    source->Play();
    EXPECT_GT(Rms(Play(2)), 0.3f);
}

TEST_F(AudioMixer, OneShotListHoldsOnlyTheLastFrame) {
    mixer.AddClip(Tone("Ping", 0.5f, 0.1));
    LoadSource();
    source->PlayOneShot("Ping");
    Frames(1);
    ASSERT_EQ(source->oneShots().size(), 1u) << "readable after the frame that started it";
    Frames(1);
    EXPECT_TRUE(source->oneShots().empty());
    for (int k = 0; k < 600; ++k) {
        source->PlayOneShot("Ping");
        source->PlayOneShot("Ping");
        Frames(1);
        ASSERT_EQ(source->oneShots().size(), 2u);
    }
    EXPECT_EQ(source->oneShotCount(), 1201u);
}

// The device's thread renders without pause while the game thread starts, stops, silences and
// destroys sources. Under the sanitizers this is where a race or a dangling clip would show.
TEST_F(AudioMixer, RendersOnTheDeviceThreadWhileTheGameChangesSources) {
    mixer.AddClip(Tone("Hum", 0.6f, 0.3));
    mixer.AddClip(Tone("Ping", 0.6f, 0.05, 1200));
    Load([](Scene&) {});
    mixer.SetDeviceAttached(true);
    std::atomic<bool> stop{false};
    std::atomic<float> loudest{0};
    std::thread device([&] {
        std::vector<float> block(512 * 2);
        while (!stop.load()) {
            mixer.Render(block.data(), 512);
            loudest.store(std::max(loudest.load(), Peak(block)));
        }
    });
    Scene& scene = engine.scene();
    std::vector<GameObject*> live;
    for (int k = 0; k < 300; ++k) {
        GameObject& o = scene.CreateObject("speaker");
        auto& s = o.AddComponent<AudioSource>();
        s.clip = "Hum";
        s.loop = k % 2 == 0;
        s.volume = 0.1f * static_cast<float>(k % 10);
        s.Play();
        s.PlayOneShot("Ping");
        live.push_back(&o);
        if (k % 3 == 0) live.front()->SetActive(false);
        if (live.size() > 8) {
            scene.Destroy(*live.front());
            live.erase(live.begin());
        }
        engine.Frame(kFrame);
    }
    while (mixer.framesRendered() == 0) std::this_thread::yield();
    stop = true;
    device.join();
    mixer.SetDeviceAttached(false);
    EXPECT_LE(loudest.load(), 1.0f);
}

// ---- The music player --------------------------------------------------------------------------

class AudioMusic : public AudioTest {
protected:
    void SetUp() override {
        // Stand-ins for the songs, each with its own pitch, looping seamlessly.
        mixer.AddClip(Tone("Gamesong", 0.8f, 3, 400));
        mixer.AddClip(Tone("Menusong", 0.8f, 3, 600));
        Load([](Scene& s) {
            BuildMusicPlayer(s);
            s.CreateObject("the rest of the scene");
        });
    }
    ThemeSongScript& music() { return *engine.scene().FindObjectOfType<ThemeSongScript>(true); }
    AudioSource& source() { return *music().gameObject().GetComponent<AudioSource>(); }
    // The music's gain as heard: a frame's RMS over the stand-ins' own RMS.
    static std::vector<float> Levels(const std::vector<float>& heard) {
        std::vector<float> levels;
        for (std::size_t at = 0; at < heard.size(); at += kFrameSamples * 2)
            levels.push_back(Rms(heard.data() + at, kFrameSamples * 2) /
                             (0.8f / std::numbers::sqrt2_v<float>));
        return levels;
    }
};

TEST_F(AudioMusic, NewSongFadesInLinearlyToHalfVolumeOverFiveSeconds) {
    ThemeSongScript& t = music();
    t.PickSong("GameMusic");
    EXPECT_EQ(source().clip, "Gamesong");
    EXPECT_EQ(source().volume, 0);
    EXPECT_TRUE(t.isChangingSong);
    EXPECT_TRUE(source().isPlaying());

    const std::vector<float> levels = Levels(Play(390));  // 6.5 s
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const double seconds = (k + 1) * kFrame;
        const float expected = 0.5f * static_cast<float>(std::min(seconds / 5, 1.0));
        ASSERT_NEAR(levels[k], expected, 0.01f) << "at " << seconds << " s";
    }
    EXPECT_FALSE(t.isChangingSong);
    EXPECT_EQ(t.counter, 0);
    EXPECT_FLOAT_EQ(source().volume, 0.5f);
}

TEST_F(AudioMusic, PickingTheSongAlreadySetLeavesTheFadeAlone) {
    ThemeSongScript& t = music();
    t.PickSong("MenuMusic");
    Frames(120);
    const float volume = source().volume, counter = t.counter;
    t.PickSong("MenuMusic");
    EXPECT_EQ(source().volume, volume);
    EXPECT_EQ(t.counter, counter);
    EXPECT_TRUE(t.isChangingSong);
    EXPECT_NEAR(source().time(), 2.0, 1e-3) << "not restarted";

    Frames(240);
    ASSERT_FALSE(t.isChangingSong);
    t.PickSong("NotGameMusic");  // anything but "GameMusic" is the menus' song
    EXPECT_FALSE(t.isChangingSong);
    EXPECT_FLOAT_EQ(source().volume, 0.5f);

    // Playback starts again only because it had stopped.
    source().Stop();
    t.PickSong("MenuMusic");
    EXPECT_TRUE(source().isPlaying());
    EXPECT_FALSE(t.isChangingSong);
    EXPECT_FLOAT_EQ(source().volume, 0.5f);
}

TEST_F(AudioMusic, ChangingSongMidFadeKeepsTheFadesClock) {
    ThemeSongScript& t = music();
    t.PickSong("MenuMusic");
    Frames(120);  // 2 s into the fade, at 0.2
    t.PickSong("GameMusic");
    EXPECT_EQ(source().clip, "Gamesong");
    EXPECT_EQ(source().volume, 0) << "silent for the rest of the frame";
    EXPECT_NEAR(t.counter, 2.0f, 1e-3f);

    const std::vector<float> levels = Levels(Play(1));
    EXPECT_NEAR(levels[0], 0.5f * (2.0f + 1.0f / 60) / 5, 0.01f) << "back at the running fade";
    Frames(178);
    EXPECT_TRUE(t.isChangingSong);
    Frames(2);
    EXPECT_FALSE(t.isChangingSong) << "ends when the first fade would have";
    EXPECT_FLOAT_EQ(source().volume, 0.5f);
}

TEST_F(AudioMusic, MusicPlaysOnThroughASceneReload) {
    ThemeSongScript& first = music();
    first.PickSong("MenuMusic");
    Frames(60);
    engine.LoadSceneNow(1);
    Scene& scene = engine.scene();
    ASSERT_EQ(scene.FindObjectsOfType<ThemeSongScript>(true).size(), 1u);
    EXPECT_EQ(&music(), &first) << "the reloaded scene's copy removed itself";
    EXPECT_EQ(scene.FindGameObjectsWithTag("Music", true).size(), 1u);
    EXPECT_TRUE(source().isPlaying());
    EXPECT_NEAR(source().time(), 1.0, 1e-3) << "not restarted";
    const std::vector<float> levels = Levels(Play(60));
    EXPECT_NEAR(levels.front(), 0.5f * (1 + 1.0f / 60) / 5, 0.01f);
    EXPECT_NEAR(levels.back(), 0.5f * 2 / 5, 0.01f);
}

TEST_F(AudioMusic, SwitchedOffMusicNeitherFadesNorStarts) {
    ThemeSongScript& t = music();
    GameObject& object = t.gameObject();
    t.PickSong("MenuMusic");
    Frames(60);
    object.SetActive(false);
    EXPECT_EQ(Peak(Play(60)), 0.0f);
    EXPECT_NEAR(t.counter, 1.0f, 1e-3f) << "no fade step while switched off";

    t.PickSong("GameMusic");
    EXPECT_EQ(source().clip, "Gamesong");
    EXPECT_FALSE(source().isPlaying());
    EXPECT_EQ(Peak(Play(60)), 0.0f);
    EXPECT_NEAR(t.counter, 1.0f, 1e-3f);

    // Switched back on, the song last picked plays and its fade goes on.
    object.SetActive(true);
    EXPECT_TRUE(source().isPlaying());
    const std::vector<float> levels = Levels(Play(1));
    EXPECT_NEAR(levels[0], 0.5f * (1 + 1.0f / 60) / 5, 0.01f);
}

TEST_F(AudioMusic, HeadlessRunnerPicksSongsAndReadsTheFade) {
    Registry registry;
    RegisterThemeSongScript(registry);
    EXPECT_EQ(registry.Call(engine.scene(), "ThemeSongScript.PickSong", "GameMusic"), "");
    for (int k = 0; k < 16; ++k) engine.Frame(0.0625);  // a second in steps that add up exactly
    JsonWriter json;
    json.BeginObject();
    registry.WriteBehaviours(engine.scene(), json);
    json.EndObject();
    const std::string& text = json.str();
    for (const char* part : {"\"isChangingSong\":true", "\"volume\":0.5", "\"counter\":1",
                             "\"clip\":\"Gamesong\"", "\"volume\":0.1", "\"isPlaying\":true"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

// ---- The synthesised clips ---------------------------------------------------------------------

TEST(AudioClips, SongsLoopWithoutASeamAndOneShotsStartAndEndSilent) {
    PrepareClips();
    WaitForSongs();
    Mixer mixer;
    BuildClips(mixer);
    mixer.Update(0);  // takes in the songs that are ready
    EXPECT_EQ(mixer.clipsToCome(), 0);
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
        bool song;
        // The interface's and the run's own sounds stay short and under the ball's.
        float minPeak = 0.3f, maxPeak = 0.9f;
    };
    // Whole bars: 20 at 150 beats a minute and 12 at 90, 32 s each.
    const Case cases[] = {{"Gamesong", 32, 32, true},
                          {"Menusong", 32, 32, true},
                          {"Jump", 0.1, 1, false},
                          {"Coin", 0.1, 1, false},
                          {"Explosion", 0.5, 2, false},
                          {"Tap", 0.02, 0.1, false, 0.1f, 0.25f},
                          {"SlowDownPickup", 0.1, 1, false, 0.2f, 0.5f},
                          {"MagnetPickup", 0.1, 1, false, 0.2f, 0.5f},
                          {"Buy", 0.1, 1, false, 0.2f, 0.55f},
                          {"Revive", 0.1, 1, false, 0.2f, 0.55f},
                          {"SpeedUp", 0.1, 0.5, false, 0.1f, 0.35f},
                          {"NewBest", 0.5, 1.5, false, 0.2f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip* clip = mixer.FindClip(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate, 48000);
        EXPECT_EQ(clip->channels, 2);
        EXPECT_GE(clip->seconds(), c.minSeconds);
        EXPECT_LE(clip->seconds(), c.maxSeconds);
        // The songs are kept at two bytes a sample.
        EXPECT_EQ(clip->bytes(), static_cast<std::size_t>(clip->frames()) * 2 *
                                     (c.song ? sizeof(std::int16_t) : sizeof(float)));
        const std::int64_t n = clip->frames();
        float peak = 0;
        for (std::int64_t i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch) peak = std::max(peak, std::fabs(clip->Sample(i, ch)));
        EXPECT_GT(peak, c.minPeak);
        EXPECT_LE(peak, c.maxPeak) << "room left for the sound effects";
        for (int ch = 0; ch < 2; ++ch) {
            auto at = [&](std::int64_t i) { return clip->Sample(i, ch); };
            if (c.song) {
                // Across the loop point the wave moves no more than it does in the 10 ms before.
                float before = 0;
                for (std::int64_t i = n - 480; i + 1 < n; ++i)
                    before = std::max(before, std::fabs(at(i + 1) - at(i)));
                EXPECT_LE(std::fabs(at(0) - at(n - 1)), before) << "channel " << ch;
            } else {
                EXPECT_LT(std::fabs(at(0)), 1e-3f);
                EXPECT_LT(std::fabs(at(n - 1)), 1e-3f);
            }
        }
    }
}

TEST(AudioClips, KeptSongsSoundAsTheirFloatRenderWithinRounding) {
    PrepareClips();
    WaitForSongs();
    Mixer kept;
    BuildClips(kept);
    kept.Update(0);
    struct Case {
        const char* name;
        AudioClip (*make)(bool);
    };
    for (const Case& c : {Case{"Gamesong", synth::GameSong}, Case{"Menusong", synth::MenuSong}}) {
        SCOPED_TRACE(c.name);
        const AudioClip* compact = kept.FindClip(c.name);
        ASSERT_NE(compact, nullptr);
        const AudioClip full = c.make(false);
        ASSERT_EQ(compact->frames(), full.frames());
        ASSERT_FALSE(full.samples.empty());
        float worst = 0;
        for (std::size_t i = 0; i < full.samples.size(); ++i)
            worst = std::max(worst, std::fabs(full.samples[i] - compact->pcm[i] / 32767.0f));
        EXPECT_LE(worst, 0.5f / 32767 + 1e-7f);

        // Played through a mixer, the two forms sound the same.
        std::vector<float> heard[2];
        for (int form = 0; form < 2; ++form) {
            MemoryStore store;
            Engine engine{store};
            if (form == 0)
                engine.audio().AddClip(full);
            else
                engine.audio().AddClip(std::make_shared<const AudioClip>(*compact));
            engine.RegisterScene(1, [&](Scene& scene) {
                auto& source = scene.CreateObject("speaker").AddComponent<AudioSource>();
                source.clip = c.name;
                source.Play();
            });
            engine.LoadSceneNow(1);
            engine.audio().SetDeviceAttached(true);
            for (int k = 0; k < 30; ++k) {
                engine.Frame(kFrame);
                const std::size_t at = heard[form].size();
                heard[form].resize(at + kFrameSamples * 2);
                engine.audio().Render(heard[form].data() + at, kFrameSamples);
            }
        }
        EXPECT_GT(Rms(heard[0]), 0.01f);
        float apart = 0;
        for (std::size_t i = 0; i < heard[0].size(); ++i)
            apart = std::max(apart, std::fabs(heard[0][i] - heard[1][i]));
        EXPECT_LE(apart, 1.0f / 32767);
    }
}

// The songs are mixed a block at a time; every sample must still be the one the whole-song
// mix gave (a note across a block's edge, the echoes and the hall carried over, the tail folded
// onto the start). A page's cached copy from an earlier visit is checked against these too.
TEST(AudioClips, SongsAreTheSamplesTheWholeSongMixGave) {
    struct Case {
        int index;
        std::uint64_t hash;  // FNV-1a of the 16-bit samples
    };
    for (const Case& c : {Case{0, 0xd847b3c749d3dd28ull}, Case{1, 0x3bb0e3d519d3fe97ull}}) {
        SCOPED_TRACE(SongName(c.index));
        const AudioClip clip = MakeSong(c.index);
        ASSERT_EQ(clip.frames(), SongFrames(c.index));
        std::uint64_t h = 1469598103934665603ull;
        for (std::int16_t v : clip.pcm) {
            h ^= static_cast<std::uint16_t>(v);
            h *= 1099511628211ull;
        }
        EXPECT_EQ(h, c.hash);
    }
}

// A song made outside the game's code (a page's worker, or its cache from an earlier visit) is
// taken only when it is one of the songs, at exactly the length playback keeps time by.
TEST(AudioClips, ASongMadeElsewhereIsTakenOnlyWhole) {
    const auto menu = static_cast<std::size_t>(synth::MenuSongFrames()) * 2;
    struct Case {
        const char* name;
        std::size_t samples;
        const char* why;  // part of the refusal; null: taken
    };
    const Case cases[] = {
        {"Menusong", menu, nullptr},
        {"Gamesong", static_cast<std::size_t>(synth::GameSongFrames()) * 2, nullptr},
        {"Menusong", menu - 2, "instead of"},
        {"Menusong", menu + 1, "instead of"},
        {"Menusong", 0, "instead of"},
        {"Jump", 4, "not one of the songs"},
        {"", menu, "not one of the songs"},
        // A name from outside cannot break the log's line or pass for its words.
        {"Menusong\n\"x\"", menu, "\"Menusong\\x0A\\x22x\\x22\" is not one of the songs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.samples));
        std::string why;
        auto clip = MadeSong(c.name, std::vector<std::int16_t>(c.samples, 7), why);
        if (!c.why) {
            ASSERT_NE(clip, nullptr) << why;
            EXPECT_EQ(clip->name, c.name);
            EXPECT_EQ(clip->sampleRate, 48000);
            EXPECT_EQ(clip->channels, 2);
            EXPECT_EQ(clip->pcm.size(), c.samples);
            EXPECT_EQ(clip->Sample(0, 1), 7 / 32767.0f);
        } else {
            EXPECT_EQ(clip, nullptr);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    for (int i = 0; i < SongCount(); ++i) EXPECT_GT(SongFrames(i), 0) << SongName(i);
    EXPECT_STREQ(SongName(0), "Menusong") << "the one heard first is made first";
}

TEST(AudioClips, WithoutAskingTheSongsAreSilenceOfTheirLength) {
    Mixer mixer;
    BuildClips(mixer);
    mixer.Update(0);
    for (const char* name : {"Gamesong", "Menusong"}) {
        SCOPED_TRACE(name);
        const AudioClip* clip = mixer.FindClip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->seconds(), 32);
        if (clip->bytes() != 0) GTEST_SKIP() << "an earlier test in this process asked for them";
        EXPECT_EQ(mixer.clipsToCome(), 0);
    }
}

// ---- The desktop device ------------------------------------------------------------------------

TEST(AudioDevice, WithoutASoundServerFallsBackToTheDummyDriverAndPulls) {
    // A driver that does not exist stands for a machine with no sound server.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer mixer;
    {
        log::Capture log(log::Level::Info);
        SdlAudio device(mixer);
        std::string error;
        ASSERT_TRUE(device.Open(error)) << error;
        EXPECT_EQ(device.driver(), "dummy");
        EXPECT_TRUE(mixer.deviceAttached());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.Contains(log::Level::Info, "dummy"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mixer.framesRendered() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(mixer.framesRendered(), 0) << "the dummy driver pulls like a device";
        device.Close();
        EXPECT_FALSE(mixer.deviceAttached());
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace rw
