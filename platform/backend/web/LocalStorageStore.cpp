#include "platform/backend/web/LocalStorageStore.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/backend/web/WebPage.h"
#include "platform/store/StoredValueText.h"

// localStorage throws where the browser blocks storage (some private modes, disabled cookies),
// so every use is guarded and reports failure instead.
// clang-format off
EM_JS(int, rw_ls_available, (), {
    try {
        var probe = "rollway.probe";
        window.localStorage.setItem(probe, "1");
        window.localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// Every key that starts with the prefix, without it, and its value, each as its length in UTF-8
// bytes, ':' and the text (the form SplitStoredEntries reads); malloc'd with its length in bytes
// at *size, or 0 when there are none.
// clang-format off
EM_JS(char*, rw_ls_entries, (const char* prefix, int* size), {
    var p = UTF8ToString(prefix);
    var parts = [];
    try {
        var s = window.localStorage;
        for (var i = 0; i < s.length; ++i) {
            var k = s.key(i);
            if (k === null || k.lastIndexOf(p, 0) !== 0) continue;
            var v = s.getItem(k);
            if (v === null) continue;
            k = k.substring(p.length);
            parts.push(lengthBytesUTF8(k) + ":" + k + lengthBytesUTF8(v) + ":" + v);
        }
    } catch (e) {
        return 0;
    }
    if (!parts.length) return 0;
    var text = parts.join("");
    var bytes = lengthBytesUTF8(text);
    var out = _malloc(bytes + 1);
    stringToUTF8(text, out, bytes + 1);
    HEAP32[size >> 2] = bytes;
    return out;
});
// clang-format on

// clang-format off
EM_JS(int, rw_ls_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(int, rw_ls_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// Removes every key that starts with the prefix, whatever bytes follow it.
// clang-format off
EM_JS(int, rw_ls_remove_prefixed, (const char* prefix), {
    var p = UTF8ToString(prefix);
    try {
        var s = window.localStorage;
        var doomed = [];
        for (var i = 0; i < s.length; ++i) {
            var k = s.key(i);
            if (k !== null && k.lastIndexOf(p, 0) === 0) doomed.push(k);
        }
        doomed.forEach(function(k) { s.removeItem(k); });
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace rw {

LocalStorageStore::LocalStorageStore(std::string prefix) : prefix_(std::move(prefix)) {
    available_ = rw_ls_available() != 0;
    if (!available_) {
        log::Error(
            "the browser keeps no saved state for this page (storage is blocked); "
            "coins and settings last only until it is closed");
        TellPlayer();
        return;
    }
    Load();
}

namespace {

// The store's entries as the browser has them now; empty when there are none or it says nothing.
struct Entries {
    std::unique_ptr<char, decltype(&std::free)> text{nullptr, &std::free};
    std::vector<StoredEntryText> pairs;
};

Entries ReadEntries(const std::string& prefix) {
    Entries e;
    int size = 0;
    e.text.reset(rw_ls_entries(prefix.c_str(), &size));
    if (!e.text) return e;
    std::string why;
    if (!SplitStoredEntries(std::string_view(e.text.get(), static_cast<std::size_t>(size)), e.pairs,
                            why))
        log::Error("saved state: ", why, "; the entries after it are skipped");
    return e;
}

}  // namespace

void LocalStorageStore::Load() {
    const Entries entries = ReadEntries(prefix_);
    for (const auto& [key, stored] : entries.pairs) {
        std::string why;
        if (key.find('\0') != std::string_view::npos)
            // The page's storage calls take names up to a NUL: such a key could not be saved.
            log::Error("saved state: an entry's key holds a NUL; it is skipped");
        else if (auto value = DecodeStoredValue(stored, why))
            mirror_.Write(key, *value);
        else
            log::Error("saved state: the entry \"", key, "\" is damaged (", why,
                       "); it is skipped");
    }
}

void LocalStorageStore::Report(bool ok, std::string_view what, std::string_view key) {
    if (ok || reportedFailure_) return;
    reportedFailure_ = true;
    log::Error("saved state: could not ", what, " \"", key,
               "\" (the browser's storage is full or blocked); it holds only until the page is "
               "closed");
    TellPlayer();
}

void LocalStorageStore::TellPlayer() {
    webpage::Notice(
        "This browser is not saving the game: coins and settings last until the page is closed.");
}

std::optional<StoredValue> LocalStorageStore::Read(std::string_view key) const {
    return mirror_.Read(key);
}

void LocalStorageStore::Write(std::string_view key, const StoredValue& value) {
    mirror_.Write(key, value);
    if (!available_) return;
    std::string name = prefix_ + std::string(key);
    Report(rw_ls_set(name.c_str(), EncodeStoredValue(value).c_str()) != 0, "save", key);
}

void LocalStorageStore::DeleteKey(std::string_view key) {
    mirror_.DeleteKey(key);
    if (!available_) return;
    std::string name = prefix_ + std::string(key);
    Report(rw_ls_remove(name.c_str()) != 0, "delete", key);
}

void LocalStorageStore::DeleteAll() {
    mirror_.DeleteAll();
    if (!available_) return;
    // Damaged entries go too: deleting everything means everything of ours.
    Report(rw_ls_remove_prefixed(prefix_.c_str()) != 0, "delete", "every saved value");
}

std::vector<StoredEntry> LocalStorageStore::All() const {
    return mirror_.All();
}

}  // namespace rw
