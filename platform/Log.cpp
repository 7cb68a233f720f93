#include "platform/Log.h"

#include <cstdio>
#include <map>

#include "platform/Text.h"

namespace rw::log {

namespace detail {
Level g_threshold = Level::Error;
bool g_hasSinks = true;
}  // namespace detail

namespace {

struct SinkTable {
    std::map<int, EntrySink> sinks;
    int nextId = 1;
};

SinkTable& Table() {
    static SinkTable table;
    return table;
}

std::string Finished(const Entry& entry) {
    std::string line(entry.where.file);
    line += ':';
    detail::Append(line, entry.where.line);
    line += ": ";
    line.append(entry.text);
    return line;
}

void StderrSink(const Entry& entry) {
    const std::string line = Finished(entry);
    std::fprintf(stderr, "[%s] %.*s\n", entry.level == Level::Error ? "error" : "info",
                 static_cast<int>(line.size()), line.data());
}

struct DefaultSinkInstaller {
    DefaultSinkInstaller() { Table().sinks.emplace(0, StderrSink); }
};

// This file's own path as the compiler was given it ends in platform/Log.cpp; what comes before
// is the tree, as it is for every other file of the game.
constexpr std::string_view kThisFile = __FILE__;
constexpr std::string_view kThisFileInTree = "platform/Log.cpp";
constexpr std::string_view kTree =
    kThisFile.ends_with(kThisFileInTree)
        ? kThisFile.substr(0, kThisFile.size() - kThisFileInTree.size())
        : std::string_view();

bool IsPlainAscii(std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f) return false;
    }
    return true;
}
DefaultSinkInstaller g_installer;

void RefreshHasSinks() {
    detail::g_hasSinks = !Table().sinks.empty();
}

}  // namespace

Where Locate(const SourceLocation& location) {
    std::string_view file = location.file_name();
    if (!kTree.empty() && file.starts_with(kTree)) {
        file.remove_prefix(kTree.size());
    } else if (file.starts_with('/')) {
        // Built outside this tree: the file's own name, never the builder's folders.
        file.remove_prefix(file.rfind('/') + 1);
    }
    return {file, location.line()};
}

std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        const std::size_t n = Utf8SequenceLength(text, pos);
        // U+0080 to U+009F, the C1 controls (CSI among them), are C2 80 to C2 9F.
        const bool control = n == 0 || (n == 1 && (c < 0x20 || c == 0x7f)) ||
                             (c == 0xc2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9f);
        if (!control) {
            out.append(text, pos, n);
            pos += n;
        } else {
            for (std::size_t end = pos + (n ? n : 1); pos < end; ++pos)
                escape(static_cast<unsigned char>(text[pos]));
        }
    }
    return out;
}

void detail::Dispatch(Level level, std::string_view message, const SourceLocation& location) {
    std::string printable;
    if (!IsPlainAscii(message)) {
        printable = Printable(message);
        message = printable;
    }
    const Entry entry{level, message, Locate(location)};
    for (auto& [id, sink] : Table().sinks) sink(entry);
}

void SetLevel(Level level) {
    detail::g_threshold = level;
}
Level GetLevel() {
    return detail::g_threshold;
}

bool ParseLevel(std::string_view text, Level& out) {
    if (text == "info")
        out = Level::Info;
    else if (text == "error")
        out = Level::Error;
    else if (text == "off")
        out = Level::Off;
    else
        return false;
    return true;
}

int AddSink(Sink sink) {
    return AddEntrySink(
        [sink = std::move(sink)](const Entry& entry) { sink(entry.level, Finished(entry)); });
}

int AddEntrySink(EntrySink sink) {
    auto& table = Table();
    int id = table.nextId++;
    table.sinks.emplace(id, std::move(sink));
    RefreshHasSinks();
    return id;
}

void RemoveSink(int id) {
    Table().sinks.erase(id);
    RefreshHasSinks();
}

void ResetToDefaultSink() {
    auto& table = Table();
    table.sinks.clear();
    table.sinks.emplace(0, StderrSink);
    RefreshHasSinks();
}

void Write(Level level, std::string_view message, SourceLocation location) {
    if (!Enabled(level)) return;
    detail::Dispatch(level, message, location);
}

namespace {
// Sinks set aside while captures run, restored when the outermost one ends.
std::vector<std::map<int, EntrySink>> g_stashed;
}  // namespace

Capture::Capture(Level level) : previous_(GetLevel()) {
    // A capture takes every line at its level for itself, so tests stay quiet.
    g_stashed.push_back(std::move(Table().sinks));
    Table().sinks.clear();
    SetLevel(level);
    sinkId_ = AddEntrySink([this](const Entry& entry) {
        lines_.push_back({entry.level, std::string(entry.text), std::string(entry.where.file),
                          entry.where.line});
    });
}

Capture::~Capture() {
    Table().sinks = std::move(g_stashed.back());
    g_stashed.pop_back();
    RefreshHasSinks();
    SetLevel(previous_);
}

bool Capture::Contains(Level level, std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

int Capture::Count(Level level, std::string_view exact) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.level == level && line.text == exact) ++n;
    return n;
}

}  // namespace rw::log
