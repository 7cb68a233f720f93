// The server's own log: one line per event (a request answered, a verdict, a start or stop),
// as text or as one JSON object a line, with the time, level, node and event, then the event's
// fields. Lines of the game's log (the storage's errors, say) come through here too, as "log"
// events, so a JSON log is JSON on every line. Callers pass only what may be kept: routes as
// patterns and numeric ids, never a token, secret, ticket or replay.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Log.h"

namespace rw::server::events {

enum class Format { Text, Json };
bool ParseFormat(std::string_view text, Format& out);

// The level the server's events are written at. The game's own lines stay at errors only
// whatever this is: at information level the simulation writes a line every fixed step of every
// verification.
void Configure(Format format, log::Level level, std::string node);
void SetNode(std::string node);

bool Enabled(log::Level level);

struct Field {
    std::string_view key;
    std::variant<std::int64_t, double, std::string_view> value;
    Field(std::string_view k, std::int64_t v) : key(k), value(v) {}
    Field(std::string_view k, int v) : key(k), value(std::int64_t{v}) {}
    Field(std::string_view k, double v) : key(k), value(v) {}
    Field(std::string_view k, std::string_view v) : key(k), value(v) {}
    Field(std::string_view k, const char* v) : key(k), value(std::string_view(v)) {}
    Field(std::string_view k, const std::string& v) : key(k), value(std::string_view(v)) {}
};

// One finished line, without its newline (for tests); Write sends it to standard error.
// Why the process cannot go on, whatever the level: as a JSON line once the format is JSON,
// else as "rollway-server: why".
void Fatal(std::string_view why);

std::string Line(log::Level level, std::string_view event, std::initializer_list<Field> fields);
void Write(log::Level level, std::string_view event, std::initializer_list<Field> fields);

}  // namespace rw::server::events
