#include "platform/backend/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/audio/Mixer.h"
#include "platform/backend/web/WebPage.h"

namespace rw {
namespace {
WebAudio* g_audio = nullptr;
}  // namespace
}  // namespace rw

extern "C" EMSCRIPTEN_KEEPALIVE const float* rw_web_audio_pull(int frames) {
    return rw::g_audio ? rw::g_audio->Pull(frames) : nullptr;
}

// A script processor rather than an audio worklet: the game has one thread, and the mixer is
// cheap enough to run beside it; a worklet would need the samples posted across every block.
// 2048 frames (43 ms) rides out a frame that takes long without the sound breaking up. When the
// context cannot run at the mixer's rate, its frames are stretched linearly to the context's.
// 1 when the sound runs; 0 when the browser has no Web Audio or will not give the page a context
// (some privacy modes, too many pages playing), which a later gesture would not change.
// clang-format off
EM_JS(int, rw_web_audio_start, (int rate), {
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return 0;
    var a = Module["rollwayAudio"];
    if (!a) {
        var context, node;
        try {
            try {
                context = new AudioContextClass({sampleRate: rate, latencyHint: "interactive"});
            } catch (e) {
                context = new AudioContextClass();
            }
            node = context.createScriptProcessor(2048, 0, 2);
        } catch (e) {
            if (context && context.close) context.close().catch(function() {});
            return 0;
        }
        a = Module["rollwayAudio"] = {context: context, node: node};
        node.onaudioprocess = function(event) {
            var out = event.outputBuffer;
            var left = out.getChannelData(0), right = out.getChannelData(1);
            var n = out.length;
            var step = rate / context.sampleRate;
            var need = Math.min(8192, Math.ceil(n * step) + 1);
            var p = Module["_rw_web_audio_pull"](need);
            if (!p) { left.fill(0); right.fill(0); return; }
            var f = p >> 2;
            var heap = HEAPF32;
            if (step === 1) {
                for (var i = 0; i < n; ++i) {
                    left[i] = heap[f + 2 * i];
                    right[i] = heap[f + 2 * i + 1];
                }
                return;
            }
            for (var i = 0; i < n; ++i) {
                var t = i * step, k = t | 0, u = t - k;
                var j = f + 2 * k;
                left[i] = heap[j] + (heap[j + 2] - heap[j]) * u;
                right[i] = heap[j + 1] + (heap[j + 3] - heap[j + 1]) * u;
            }
        };
        node.connect(context.destination);
    }
    if (a.context.state !== "running") a.context.resume().catch(function() {});
    return 1;
});
// clang-format on

// clang-format off
EM_JS(void, rw_web_audio_suspend, (int on), {
    var a = Module["rollwayAudio"];
    if (!a) return;
    if (on) a.context.suspend(); else a.context.resume();
});
// clang-format on

namespace rw {

WebAudio::~WebAudio() {
    if (g_audio == this) {
        rw_web_audio_suspend(1);
        mixer_->SetDeviceAttached(false);
        g_audio = nullptr;
    }
}

bool WebAudio::Start() {
    if (refused_) return false;
    if (!rw_web_audio_start(Mixer::kSampleRate)) {
        refused_ = true;
        log::Error("the browser gives the page no Web Audio; the game plays silent");
        webpage::Notice("This browser plays no sound here: the game goes on silent.");
        return false;
    }
    if (!started_) {
        g_audio = this;
        // From here on the browser's pulls advance playback, not the game's clock.
        mixer_->SetDeviceAttached(true);
        started_ = true;
    }
    return true;
}

void WebAudio::Suspend() {
    if (started_) rw_web_audio_suspend(1);
}

void WebAudio::Resume() {
    if (started_) rw_web_audio_suspend(0);
}

const float* WebAudio::Pull(int frames) {
    frames = std::clamp(frames, 0, kMostFrames);
    mixer_->Render(buffer_, frames);
    return buffer_;
}

}  // namespace rw
