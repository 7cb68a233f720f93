#include "platform/backend/web/LocalStorageStore.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/Log.h"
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

// Every key that starts with the prefix, without it, each followed by a NUL and its value by
// another; malloc'd, or 0 when there are none.
// clang-format off
EM_JS(char*, rw_ls_entries, (const char* prefix), {
    var p = UTF8ToString(prefix);
    var parts = [];
    try {
        var s = window.localStorage;
        for (var i = 0; i < s.length; ++i) {
            var k = s.key(i);
            if (k === null || k.lastIndexOf(p, 0) !== 0) continue;
            var v = s.getItem(k);
            if (v === null) continue;
            parts.push(k.substring(p.length), v);
        }
    } catch (e) {
        return 0;
    }
    if (!parts.length) return 0;
    var nul = String.fromCharCode(0);
    var text = parts.join(nul) + nul;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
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

namespace rw {

LocalStorageStore::LocalStorageStore(std::string prefix) : prefix_(std::move(prefix)) {
    available_ = rw_ls_available() != 0;
    if (!available_) {
        log::Error(
            "the browser keeps no saved state for this page (storage is blocked); "
            "coins and settings last only until it is closed");
        return;
    }
    Load();
}

void LocalStorageStore::Load() {
    std::unique_ptr<char, decltype(&std::free)> text(rw_ls_entries(prefix_.c_str()), &std::free);
    if (!text) return;
    // Pairs of NUL-ended texts: key, value, key, value.
    const char* p = text.get();
    while (*p) {
        std::string_view key(p);
        p += key.size() + 1;
        std::string_view stored(p);
        p += stored.size() + 1;
        std::string why;
        if (auto value = DecodeStoredValue(stored, why))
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
    std::unique_ptr<char, decltype(&std::free)> text(rw_ls_entries(prefix_.c_str()), &std::free);
    if (!text) return;
    const char* p = text.get();
    while (*p) {
        std::string_view key(p);
        p += key.size() + 1;
        p += std::string_view(p).size() + 1;
        std::string name = prefix_ + std::string(key);
        Report(rw_ls_remove(name.c_str()) != 0, "delete", key);
    }
}

std::vector<StoredEntry> LocalStorageStore::All() const {
    return mirror_.All();
}

}  // namespace rw
