// The game's log: two levels, any number of sinks, and next to no cost for a filtered-out line.
// Every line carries where it was logged from, so a player's log says which of several alike lines
// fired; and its control characters are written out as \xNN, so a stored text cannot drive the
// terminal that shows the log.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Charconv.h"
#include "platform/SourceLocation.h"

namespace rw::log {

enum class Level { Info = 0, Error = 1, Off = 2 };

// Where a line was logged: the source file, relative to the tree, and the line in it.
struct Where {
    std::string_view file;
    std::uint_least32_t line = 0;
};
Where Locate(const SourceLocation& location);

// One logged line as sinks see it; `text` is already made printable.
struct Entry {
    Level level;
    std::string_view text;
    Where where;
};

// A sink of finished lines, "file:line: text".
using Sink = std::function<void(Level, std::string_view)>;
// A sink that takes the parts of each line.
using EntrySink = std::function<void(const Entry&)>;

// The text with every control character (C0, DEL, C1) and every byte that is not part of valid
// UTF-8 written as \xNN, one per byte; everything else as it is.
std::string Printable(std::string_view text);

namespace detail {
extern Level g_threshold;
extern bool g_hasSinks;
void Dispatch(Level level, std::string_view message, const SourceLocation& location);

inline void Append(std::string& out, std::string_view s) {
    out.append(s);
}
inline void Append(std::string& out, const char* s) {
    out.append(s);
}
inline void Append(std::string& out, const std::string& s) {
    out.append(s);
}
inline void Append(std::string& out, char c) {
    out.push_back(c);
}
inline void Append(std::string& out, bool b) {
    out.append(b ? "true" : "false");
}
template <class T>
requires std::is_arithmetic_v<T>
void Append(std::string& out, T value) {
    char buf[32];
    if constexpr (std::is_floating_point_v<T>)
        out.append(buf, FloatToChars(buf, buf + sizeof buf, value));
    else
        out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}
}  // namespace detail

// True when a line of this level would reach a sink; test it before building an expensive line.
inline bool Enabled(Level level) {
    return level >= detail::g_threshold && detail::g_hasSinks;
}

void SetLevel(Level level);
Level GetLevel();
// Parses "info", "error" or "off"; false for anything else.
bool ParseLevel(std::string_view text, Level& out);

// Sinks get every line at or above the level. Returns an id for RemoveSink.
int AddSink(Sink sink);
int AddEntrySink(EntrySink sink);
void RemoveSink(int id);
// The default sink writes to stderr; tests and tools swap it out.
void ResetToDefaultSink();

void Write(Level level, std::string_view message,
           SourceLocation location = SourceLocation::current());

namespace detail {
// The first argument of a line, which also takes the caller's location: a default argument of
// a converting constructor is filled in where the call is written.
class First {
public:
    template <class T>
    First(const T& value,  // NOLINT: converts implicitly by design
          SourceLocation location = SourceLocation::current())
        : value_(&value),
          append_([](std::string& out, const void* v) { Append(out, *static_cast<const T*>(v)); }),
          location_(location) {}

    void AppendTo(std::string& out) const { append_(out, value_); }
    const SourceLocation& location() const { return location_; }

private:
    const void* value_;
    void (*append_)(std::string&, const void*);
    SourceLocation location_;
};

template <class... Args>
void Emit(Level level, const First& first, const Args&... rest) {
    std::string line;
    first.AppendTo(line);
    (Append(line, rest), ...);
    Dispatch(level, line, first.location());
}
}  // namespace detail

// Each argument is appended in turn: strings as they are, numbers in their shortest form.
template <class... Args>
void Info(detail::First first, const Args&... rest) {
    if (Enabled(Level::Info)) detail::Emit(Level::Info, first, rest...);
}

template <class... Args>
void Error(detail::First first, const Args&... rest) {
    if (Enabled(Level::Error)) detail::Emit(Level::Error, first, rest...);
}

// As Error, for a helper that logs on its caller's behalf: the line names the caller's location.
template <class... Args>
void ErrorFrom(const SourceLocation& location, const Args&... args) {
    if (!Enabled(Level::Error)) return;
    std::string line;
    (detail::Append(line, args), ...);
    detail::Dispatch(Level::Error, line, location);
}

// Collects lines for the life of the object; used by tests to read what was logged.
class Capture {
public:
    explicit Capture(Level level = Level::Info);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    struct Line {
        Level level;
        std::string text;
        std::string file;
        std::uint_least32_t line = 0;
    };
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(Level level, std::string_view fragment) const;
    int Count(Level level, std::string_view exact) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int sinkId_ = -1;
    Level previous_;
};

}  // namespace rw::log
