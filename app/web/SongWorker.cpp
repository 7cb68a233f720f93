// The page's song maker, a program of its own run in a worker (web/songs-worker.js starts it):
// it makes the songs the page asks for, one at a time, and posts each back as 16-bit samples, so
// the page's own thread never spends the seconds the music takes.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "content/Synth.h"
#include "platform/audio/Mixer.h"

// The samples go to the page as a copy it owns (transferred, not copied again).
// clang-format off
EM_JS(void, rw_songs_post, (const char* name, const std::int16_t* pcm, int count), {
    var samples = HEAP16.slice(pcm >> 1, (pcm >> 1) + count);
    postMessage({name: UTF8ToString(name), pcm: samples.buffer}, [samples.buffer]);
});
// clang-format on

extern "C" {

EMSCRIPTEN_KEEPALIVE int rw_songs_count() {
    return rw::SongCount();
}

EMSCRIPTEN_KEEPALIVE const char* rw_songs_name(int index) {
    return rw::SongName(index);
}

EMSCRIPTEN_KEEPALIVE void rw_songs_make(int index) {
    // Made and let go one at a time: the worker holds one song's working memory at most.
    const rw::AudioClip clip = rw::MakeSong(index);
    rw_songs_post(rw::SongName(index), clip.pcm.data(), static_cast<int>(clip.pcm.size()));
}

}  // extern "C"

int main() {
    return 0;
}
