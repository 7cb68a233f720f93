/*
 * Turns events into finished lines, text or JSON, and writes them to standard error. Write asks
 * Enabled about the level, has Line build the text and adds the newline; Fatal writes its own line
 * without asking. Format, level and node name sit in one process-wide State that Configure fills
 * and SetNode amends; until Configure runs, text format and the error level hold. Configure also
 * installs a sink that sends the game's log entries back through Write.
 */
#include "server/EventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>

namespace rw::server::events {

namespace {

struct State {
    std::mutex mutex;  // the node's name; lines themselves go out in one write each
    Format format = Format::Text;
    bool configured = false;
    log::Level level = log::Level::Error;
    std::string node;
};

// A function-local static is built on first use, so a log call made while other statics are still
// being initialised finds it ready.
State& Shared() {
    static State state;
    return state;
}

// RFC 3339 in UTC to the millisecond, as log stores sort and parse it.
std::string Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // What is left of the milliseconds since 1970 after the whole seconds: 1700000000123 gives
    // 123.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 is held as 124 and 2.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

const char* LevelName(log::Level level) {
    return level == log::Level::Error ? "error" : "info";
}

// A text field's value: bare when it is one plain word, else quoted with its quotes and
// backslashes escaped. Control characters were made printable before they got here.
void AppendTextValue(std::string& out, std::string_view v) {
    const bool plain = !v.empty() && v.find_first_of(" \"\\=") == std::string_view::npos;
    if (plain) {
        out += v;
        return;
    }
    // An empty value comes here too and shows as "", so the key is not left with nothing after its
    // equals sign.
    out += '"';
    for (const char c : v) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

// Takes the two names exactly, in lower case; on false `out` keeps its old value.
bool ParseFormat(std::string_view text, Format& out) {
    if (text == "text")
        out = Format::Text;
    else if (text == "json")
        out = Format::Json;
    else
        return false;
    return true;
}

void Configure(Format format, log::Level level, std::string node) {
    State& s = Shared();
    {
        // Released before the log calls below: the sink they install ends in Line, which locks
        // this same non-recursive mutex.
        std::lock_guard lock(s.mutex);
        s.format = format;
        s.configured = true;
        s.level = level;
        s.node = std::move(node);
    }
    log::SetLevel(level == log::Level::Off ? log::Level::Off : log::Level::Error);
    // The game's lines become events of this log, so both formats hold on every line.
    log::ResetToDefaultSink();
    log::RemoveSink(0);
    log::AddEntrySink([](const log::Entry& e) {
        // A field holds only a view of its text, so `where` must be a named string that lives
        // until Write returns.
        const std::string where = std::string(e.where.file) + ":" + std::to_string(e.where.line);
        Write(e.level, "log", {{"message", e.text}, {"where", where}});
    });
}

void SetNode(std::string node) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.node = std::move(node);
}

bool Enabled(log::Level level) {
    return level != log::Level::Off && level >= Shared().level;
}

std::string Line(log::Level level, std::string_view event, std::initializer_list<Field> fields) {
    State& s = Shared();
    std::string node;
    Format format;
    {
        // Copied out so that the lock is not held while the line is formatted.
        std::lock_guard lock(s.mutex);
        node = s.node;
        format = s.format;
    }
    const std::string time = Now();
    if (format == Format::Json) {
        nlohmann::ordered_json j{
            {"time", time}, {"level", LevelName(level)}, {"node", node}, {"event", event}};
        for (const Field& f : fields)
            std::visit([&](const auto& v) { j[std::string(f.key)] = v; }, f.value);
        // Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw and the
        // line would be lost.
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::string out = time + " " + LevelName(level) + " " + node + " " + std::string(event);
    for (const Field& f : fields) {
        out += ' ';
        out += f.key;
        out += '=';
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string_view>)
                    AppendTextValue(out, log::Printable(v));
                else if constexpr (std::is_same_v<T, double>) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.3f", v);
                    out += buf;
                } else
                    out += std::to_string(v);
            },
            f.value);
    }
    return out;
}

void Fatal(std::string_view why) {
    // Settled in its own scope because Line locks the same mutex, and locking it twice on one
    // thread would deadlock.
    bool json = false;
    {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        json = s.configured && s.format == Format::Json;
    }
    std::string line = json ? Line(log::Level::Error, "fatal", {{"message", log::Printable(why)}})
                            : "rollway-server: " + std::string(why);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Write(log::Level level, std::string_view event, std::initializer_list<Field> fields) {
    if (!events::Enabled(level)) return;
    std::string line = Line(level, event, fields);
    line += '\n';
    // One write a line: lines of several threads never interleave within a line.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace rw::server::events
