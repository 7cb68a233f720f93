/*
 * Adapts the key-value store to the saved state the online provider works with. Reads go through
 * prefreads and writes go straight to the store, with nothing cached here, so each read sees the
 * store as it stands.
 */
#include "scoring/OnlinePrefs.h"

#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

class OnlinePrefs final : public OnlineSavedState {
public:
    explicit OnlinePrefs(KeyValueStore& store) : store_(store) {}

    std::optional<DeviceCredentials> ReadCredentials() override {
        auto device = prefreads::OnlineDevice(store_);
        if (!device) return std::nullopt;
        return DeviceCredentials{std::move(device->first), std::move(device->second)};
    }
    void WriteCredentials(const DeviceCredentials& c) override {
        store_.SetString(prefkeys::kOnlineDeviceId, c.deviceId);
        store_.SetString(prefkeys::kOnlineSecret, c.secret);
    }
    std::string ReadOutbox() override { return prefreads::OnlineOutbox(store_); }
    void WriteOutbox(const std::string& text) override {
        // No waiting runs means no key: empty text removes the entry instead of storing an empty
        // string.
        if (text.empty())
            store_.DeleteKey(prefkeys::kOnlineOutbox);
        else
            store_.SetString(prefkeys::kOnlineOutbox, text);
    }

private:
    KeyValueStore& store_;
};

}  // namespace

std::unique_ptr<OnlineSavedState> MakeOnlinePrefs(KeyValueStore& store) {
    return std::make_unique<OnlinePrefs>(store);
}

}  // namespace rw
