// What the online provider keeps in the game's saved state: the device's account (an identifier
// and a secret, made once) and the runs not yet delivered to the server. The game's side says
// under which keys and checks what it reads back (the platform knows no key of the game's).
#pragma once

#include <optional>
#include <string>

namespace rw {

struct DeviceCredentials {
    std::string deviceId;
    std::string secret;  // never logged, never shown
};

class OnlineSavedState {
public:
    virtual ~OnlineSavedState() = default;
    // Empty when none was kept yet, or when what was kept cannot be used (logged).
    virtual std::optional<DeviceCredentials> ReadCredentials() = 0;
    virtual void WriteCredentials(const DeviceCredentials& credentials) = 0;
    // The runs waiting to go, as the provider wrote them; empty when none.
    virtual std::string ReadOutbox() = 0;
    // Empty text: no run waits.
    virtual void WriteOutbox(const std::string& text) = 0;
};

// Kept for this launch only: for a provider nobody gave the saved state to.
class MemoryOnlineState final : public OnlineSavedState {
public:
    std::optional<DeviceCredentials> ReadCredentials() override { return credentials_; }
    void WriteCredentials(const DeviceCredentials& c) override { credentials_ = c; }
    std::string ReadOutbox() override { return outbox_; }
    void WriteOutbox(const std::string& text) override { outbox_ = text; }

private:
    std::optional<DeviceCredentials> credentials_;
    std::string outbox_;
};

}  // namespace rw
