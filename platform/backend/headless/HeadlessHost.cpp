#include "platform/backend/headless/HeadlessHost.h"

#include "platform/Log.h"
#include "platform/audio/Mixer.h"

namespace rw {

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

double HeadlessHost::NextFrame(int) {
    ++frames_;
    return frame_;
}

bool HeadlessHost::OpenAudio(Mixer& mixer, std::string&) {
    // Nothing pulls: with no device attached the mixer moves its sources on by each frame's time
    // itself, exactly as a device pulling in step would.
    mixer.SetDeviceAttached(false);
    return true;
}

bool HeadlessHost::OpenUrl(const std::string& url) {
    log::Info("no browser to open ", url);
    urls_.push_back(url);
    return false;
}

}  // namespace rw
