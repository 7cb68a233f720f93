#include "platform/Log.h"

#include <cstdio>
#include <map>

namespace rw::log {

namespace detail {
Level g_threshold = Level::Error;
bool g_hasSinks = true;
}  // namespace detail

namespace {

struct SinkTable {
    std::map<int, Sink> sinks;
    int nextId = 1;
};

SinkTable& Table() {
    static SinkTable table;
    return table;
}

void StderrSink(Level level, std::string_view message) {
    std::fprintf(stderr, "[%s] %.*s\n", level == Level::Error ? "error" : "info",
                 static_cast<int>(message.size()), message.data());
}

struct DefaultSinkInstaller {
    DefaultSinkInstaller() { Table().sinks.emplace(0, StderrSink); }
};
DefaultSinkInstaller g_installer;

void RefreshHasSinks() {
    detail::g_hasSinks = !Table().sinks.empty();
}

}  // namespace

void detail::Dispatch(Level level, std::string_view message) {
    for (auto& [id, sink] : Table().sinks) sink(level, message);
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

void Write(Level level, std::string_view message) {
    if (!Enabled(level)) return;
    detail::Dispatch(level, message);
}

namespace {
// Sinks set aside while captures run, restored when the outermost one ends.
std::vector<std::map<int, Sink>> g_stashed;
}  // namespace

Capture::Capture(Level level) : previous_(GetLevel()) {
    // A capture takes every line at its level for itself, so tests stay quiet.
    g_stashed.push_back(std::move(Table().sinks));
    Table().sinks.clear();
    SetLevel(level);
    sinkId_ = AddSink([this](Level l, std::string_view text) {
        lines_.push_back({l, std::string(text)});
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
