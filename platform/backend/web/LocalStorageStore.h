// The saved state in the browser: the key-value store on the page's localStorage, one entry per
// key under a prefix of ours, each value written with its kind (platform/store/StoredValueText).
#pragma once

#include <string>

#include "platform/store/KeyValueStore.h"
#include "platform/store/MemoryStore.h"

namespace rw {

// Reads come from a copy loaded at construction; every write goes to localStorage at once, so a
// closed tab loses nothing that was written. An entry that does not read back (edited by hand,
// damaged) is reported once and left out, and stays in localStorage untouched until the game
// writes that key again. Where localStorage is unavailable (storage blocked) or full, one error
// says so (and a notice tells the player) and the values still hold for this visit.
class LocalStorageStore final : public KeyValueStore {
public:
    explicit LocalStorageStore(std::string prefix = "rollway.");

    bool persistent() const { return available_; }

    std::optional<StoredValue> Read(std::string_view key) const override;
    void Write(std::string_view key, const StoredValue& value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<StoredEntry> All() const override;

private:
    void Load();
    void Report(bool ok, std::string_view what, std::string_view key);
    // The one line the player sees of it: the console's error is for whoever debugs the page.
    static void TellPlayer();

    std::string prefix_;
    bool available_ = false;
    bool reportedFailure_ = false;
    MemoryStore mirror_;
};

}  // namespace rw
