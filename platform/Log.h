// The game's log: two levels, any number of sinks, and next to no cost for a filtered-out line.
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Charconv.h"

namespace rw::log {

enum class Level { Info = 0, Error = 1, Off = 2 };

using Sink = std::function<void(Level, std::string_view)>;

namespace detail {
extern Level g_threshold;
extern bool g_hasSinks;
void Dispatch(Level level, std::string_view message);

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
void RemoveSink(int id);
// The default sink writes to stderr; tests and tools swap it out.
void ResetToDefaultSink();

void Write(Level level, std::string_view message);

// Each argument is appended in turn: strings as they are, numbers in their shortest form.
template <class... Args>
void Info(const Args&... args) {
    if (!Enabled(Level::Info)) return;
    std::string line;
    (detail::Append(line, args), ...);
    detail::Dispatch(Level::Info, line);
}

template <class... Args>
void Error(const Args&... args) {
    if (!Enabled(Level::Error)) return;
    std::string line;
    (detail::Append(line, args), ...);
    detail::Dispatch(Level::Error, line);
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
