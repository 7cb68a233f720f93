#include "platform/backend/headless/HeadlessHost.h"

#include "platform/Log.h"
#include "platform/audio/Mixer.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"

namespace rw {

double HeadlessHost::NextFrame(int) {
    ++frames_;
    return kFrame;
}

bool HeadlessHost::OpenAudio(Mixer& mixer, std::string&) {
    // Nothing pulls: with no device attached the mixer moves its sources on by each frame's time
    // itself, exactly as a device pulling in step would.
    mixer.SetDeviceAttached(false);
    return true;
}

std::unique_ptr<KeyValueStore> HeadlessHost::OpenStore(const std::string& folder) {
    if (folder.empty()) return std::make_unique<MemoryStore>();
    return OpenPersistentStore(folder);
}

bool HeadlessHost::OpenUrl(const std::string& url) {
    log::Info("no browser to open ", url);
    urls_.push_back(url);
    return false;
}

}  // namespace rw
