/*
 * Keeps the replays of the latest runs and of the best one, as files when a folder is set and
 * otherwise as hex text in a key-value store. Keep drives it: it encodes the journal, shifts the
 * older runs down a place, writes the new one as last-1 and compares its score with the stored
 * best. Read, Write, Remove and Move hide which place is in use, the folder coming first. The last
 * three use the store without testing it, so Keep makes sure there is a place before calling them.
 */
#include "replay/ReplayShelf.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "replay/ReplayFile.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

// Written beside the place and renamed into it, so a crash mid-write never leaves half a file
// where a whole replay was.
bool WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path partial = path.string() + ".partial";
    {
        // The inner block closes the file before the rename, which Windows may refuse for an open
        // file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves its mark on the stream, so this one test catches them all,
        // and the earlier replay is still in place.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    return !ec;
}

// The store holds text: a replay's bytes go in as hex, two digits a byte.
std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first: 0xA7 becomes "a7".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Takes capitals too, though ToHex writes small letters; -1 marks anything else.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Text that is not whole hex (edited by hand, cut short) reads as no replay.
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text) {
    // Empty text passes as zero bytes, which DecodeReplay then refuses.
    if (text.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return bytes;
}

// Decodes the whole replay for the one number, so a best counts only if this build can still play
// it.
std::optional<std::int32_t> ScoreOf(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    replay::Journal journal;
    std::string error;
    if (!replay::DecodeReplay(*bytes, journal, error)) return std::nullopt;
    return journal.score;
}

}  // namespace

std::string ReplayShelf::PathOf(const std::string& name) const {
    return (fs::path(folder) / (name + ".rwr")).string();
}

std::string ReplayShelf::LastPath(int n) const {
    return PathOf("last-" + std::to_string(n));
}

// A replay in the store has no path, so the answer is then nothing even if a best is kept there.
// The error code makes a failed check read as no best instead of throwing.
std::optional<std::string> ReplayShelf::BestPath() const {
    if (folder.empty()) return std::nullopt;
    const std::string best = PathOf("best");
    std::error_code ec;
    if (!fs::exists(best, ec)) return std::nullopt;
    return best;
}

// Tells only that something is kept under the name; it is not decoded here.
bool ReplayShelf::HasBest() const {
    if (!folder.empty()) return BestPath().has_value();
    return store && store->HasKey("best");
}

std::optional<std::vector<std::uint8_t>> ReplayShelf::Read(const std::string& name) const {
    if (!folder.empty()) {
        std::ifstream in(PathOf(name), std::ios::binary);
        if (!in) return std::nullopt;
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return bytes;
    }
    if (!store) return std::nullopt;
    const std::optional<StoredValue> value = store->Read(name);
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    // Covers both a missing entry and one that holds a number.
    if (!text) return std::nullopt;
    return FromHex(*text);
}

bool ReplayShelf::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    if (!folder.empty()) return WriteWhole(PathOf(name), bytes);
    store->SetString(name, ToHex(bytes));
    return true;
}

void ReplayShelf::Remove(const std::string& name) {
    if (!folder.empty()) {
        std::error_code ec;
        fs::remove(PathOf(name), ec);
    } else {
        store->DeleteKey(name);
    }
}

// With nothing under from, as in the first few runs, to is left as it is. In the store the copy is
// written before the original is deleted.
void ReplayShelf::Move(const std::string& from, const std::string& to) {
    if (!folder.empty()) {
        std::error_code ec;
        fs::rename(PathOf(from), PathOf(to), ec);
        return;
    }
    if (const std::optional<StoredValue> value = store->Read(from)) {
        store->Write(to, *value);
        store->DeleteKey(from);
    }
}

void ReplayShelf::Keep(const replay::Journal& journal) {
    if (folder.empty() && !store) return;
    const std::string where = folder.empty() ? "the page's storage" : folder;
    if (!folder.empty()) {
        // A failure here is not reported by itself; it shows when the writes below fail.
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    const std::vector<std::uint8_t> bytes = replay::EncodeReplay(journal);
    // The oldest goes; the others move one place down.
    Remove("last-" + std::to_string(kLastRuns));
    // Runs from the old end so that each target is already vacated: with three places, 2 goes to 3
    // and then 1 to 2. The other way round, the first move would overwrite a run not yet moved.
    for (int n = kLastRuns - 1; n >= 1; --n)
        Move("last-" + std::to_string(n), "last-" + std::to_string(n + 1));
    if (!Write("last-1", bytes)) log::Error("cannot keep the run's replay in ", where);
    // A best that no longer reads (another version, damage) gives way to this run.
    const std::optional<std::int32_t> bestScore = ScoreOf(Read("best"));
    // A tie keeps the earlier best, since the score must be strictly higher.
    if ((!bestScore || journal.score > *bestScore) && !Write("best", bytes))
        log::Error("cannot keep the best run's replay in ", where);
}

void RegisterReplayShelf(Registry& r) {
    r.Class<ReplayShelf>("ReplayShelf").Operation("WatchBest", &ReplayShelf::WatchBest);
}

}  // namespace rw
