/*
 * Turns lines of text into typed commands and carries them out on an engine. ReadScriptLine takes
 * a line of limited length from a stream, ParseCommand checks its form against the registry
 * without touching an engine, and ScriptRunner::Execute visits the result. A script can thus be
 * checked whole before any of it runs. What depends on the live engine, such as whether a scene
 * exists or an element is shown, is found out only in Execute. Pointer, key and text commands
 * queue input and play no frame themselves.
 */
#include "app/Script.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

#include "app/Snapshot.h"
#include "platform/Charconv.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/services/GameServices.h"

namespace rw {

namespace {

// Words are separated by spaces and tabs only: the same blanks the rest of a line is cut at, so
// a text argument is exactly what follows its words. Any other byte (a form feed too) is part of
// a word, where it makes a bad word rather than a silent split.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        // Blanks at the end of the line leave at and end both at line.size(); the test keeps that
        // from adding an empty word, so "quit  " gives one word.
        if (end > at) words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The rest of the line after the first n words, without the blanks around it.
std::string RestAfter(std::string_view line, int n) {
    // Blanks inside the rest are kept: with n = 4, "pref set name text Ann  Lee " gives "Ann  Lee"
    // with both inner spaces. A line of n words or fewer gives an empty string.
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t end = line.size();
    while (end > at && IsBlank(line[end - 1])) --end;
    return std::string(line.substr(at, end - at));
}

bool ParseInt64(const std::string& s, std::int64_t& out) {
    return ParseInteger(s, out) == std::errc();
}

bool ParseFloat(const std::string& s, float& out) {
    return ParseReal(s, out) == std::errc();
}

// The count includes the command's own name, so "frames N" expects 2. On a mismatch the error
// holds the usage text and the caller returns nothing.
bool Expect(const std::vector<std::string>& w, size_t count, const char* usage,
            std::string& error) {
    if (w.size() == count) return true;
    error = std::string("usage: ") + usage;
    return false;
}

}  // namespace

LineRead ReadScriptLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    // The bytes are read from the buffer directly, so the stream's own state has to be tested here
    // and set by hand at the end of input.
    if (!buffer || !in.good()) return LineRead::End;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // A last line without a newline is still delivered. The eofbit set here makes good()
            // false, so the next call returns End without reading again.
            in.setstate(std::ios::eofbit);
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        if (c == '\n') return LineRead::Line;
        // Tested before the byte is added, so a line of exactly kLongestScriptLine bytes passes
        // and one byte more is TooLong. What follows stays unread in the stream, and the caller
        // has to decide whether to go on.
        if (line.size() >= kLongestScriptLine) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

// Tries the command names in turn. Nothing returned means error says why; a blank or comment line
// is no error and gives cmd::Nothing. On success error is left as it was, so callers must go by
// the result and not by the text.
std::optional<Command> ParseCommand(const std::string& rawLine, const Registry& registry,
                                    std::string& error) {
    std::string_view raw = rawLine;
    // A script written on Windows ends its lines with CR LF.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The cut comes before any command sees the line, so no argument can hold a '#': "type a#b"
    // types "a", and "type #1" is refused for having no text.
    const std::string line(raw.substr(0, raw.find('#')));
    std::vector<std::string> w = Words(line);
    if (w.empty()) return cmd::Nothing{};
    const std::string& name = w[0];

    if (name == "frames") {
        if (!Expect(w, 2, "frames N", error)) return std::nullopt;
        std::int64_t n = 0;
        if (!ParseInt64(w[1], n) || n < 0) {
            error = "frames needs a count from 0 up, got \"" + w[1] + "\"";
            return std::nullopt;
        }
        return cmd::Frames{n};
    }
    if (name == "call") {
        if (w.size() < 2) {
            error = "usage: call Class.Operation [argument]";
            return std::nullopt;
        }
        std::string argument = RestAfter(line, 2);
        auto dot = w[1].find('.');
        // Without a dot the class lookup is skipped, and substr(0, npos) below puts the whole word
        // in the message: "call Foo" reports no class "Foo".
        const ClassInfo* info =
            dot == std::string::npos ? nullptr : registry.Find(w[1].substr(0, dot));
        if (!info) {
            error = "no class \"" + w[1].substr(0, dot) + "\" to call";
            return std::nullopt;
        }
        const OperationInfo* op = info->FindOperation(w[1].substr(dot + 1));
        if (!op) {
            error = "no operation " + w[1];
            return std::nullopt;
        }
        // The values parsed in this switch are thrown away; they only prove that the argument
        // fits. The command keeps the text, which Execute passes to Registry::Call, so a wrong
        // argument is reported while parsing and not halfway through a run.
        bool ok = true;
        switch (op->arg) {
            case ArgKind::None:
                ok = argument.empty();
                break;
            case ArgKind::Int: {
                int v;
                ok = detail::ParseArg(argument, v);
                break;
            }
            case ArgKind::Float: {
                float v;
                ok = detail::ParseArg(argument, v);
                break;
            }
            case ArgKind::Bool: {
                bool v;
                ok = detail::ParseArg(argument, v);
                break;
            }
            case ArgKind::Text:
                break;
        }
        if (!ok) {
            error = w[1] +
                    (op->arg == ArgKind::None
                         ? " takes no argument"
                         : std::string(" needs ") + detail::ArgKindName(op->arg) + " argument") +
                    (argument.empty() ? "" : ", got \"" + argument + "\"");
            return std::nullopt;
        }
        return cmd::Call{w[1], argument};
    }
    if (name == "key") {
        if (!Expect(w, 2, "key Space|P|Escape|M|N|B", error)) return std::nullopt;
        auto key = KeyFromName(w[1]);
        if (!key) {
            error = "no key \"" + w[1] + "\" (Space, P, Escape, M, N or B)";
            return std::nullopt;
        }
        return cmd::PressKey{*key};
    }
    if (name == "button") {
        if (!Expect(w, 2, "button NAME", error)) return std::nullopt;
        return cmd::PressButton{w[1]};
    }
    if (name == "tilt" || name == "slider") {
        if (!Expect(w, 2, name == "tilt" ? "tilt X" : "slider V", error)) return std::nullopt;
        float v = 0;
        if (!ParseFloat(w[1], v)) {
            error = name + " needs a number, got \"" + w[1] + "\"";
            return std::nullopt;
        }
        if (name == "tilt") return cmd::Tilt{v};
        return cmd::Slider{v};
    }
    if (name == "pref") {
        if (w.size() >= 2 && w[1] == "del") {
            if (!Expect(w, 3, "pref del KEY", error)) return std::nullopt;
            return cmd::PrefDelete{w[2]};
        }
        if (w.size() >= 2 && w[1] == "set") {
            if (w.size() < 5) {
                error = "usage: pref set KEY int|float|text VALUE";
                return std::nullopt;
            }
            const std::string& kind = w[3];
            // Text is handled before the exact word count below because it may hold blanks: "pref
            // set name text Ann Lee" has six words and stores "Ann Lee". The test for five words
            // above means that an empty text is refused.
            if (kind == "text") return cmd::PrefSet{w[2], StoredValue{RestAfter(line, 4)}};
            if (w.size() != 5) {
                error = "usage: pref set KEY int|float|text VALUE";
                return std::nullopt;
            }
            if (kind == "int") {
                std::int64_t v = 0;
                // Parsed as 64 bits and then checked against the 32-bit range, so the cast below
                // cannot change the value: 2147483648 fits the wide type and is refused here as
                // one too many.
                if (!ParseInt64(w[4], v) || v < INT32_MIN || v > INT32_MAX) {
                    error =
                        "pref set " + w[2] + " int needs a 32-bit integer, got \"" + w[4] + "\"";
                    return std::nullopt;
                }
                return cmd::PrefSet{w[2], StoredValue{static_cast<std::int32_t>(v)}};
            }
            if (kind == "float") {
                float v = 0;
                if (!ParseFloat(w[4], v)) {
                    error = "pref set " + w[2] + " float needs a number, got \"" + w[4] + "\"";
                    return std::nullopt;
                }
                return cmd::PrefSet{w[2], StoredValue{v}};
            }
            error = "pref set kind is int, float or text, got \"" + kind + "\"";
            return std::nullopt;
        }
        error = "usage: pref set KEY int|float|text VALUE, or pref del KEY";
        return std::nullopt;
    }
    if (name == "load") {
        if (!Expect(w, 2, "load N", error)) return std::nullopt;
        std::int64_t n = 0;
        // The upper limit keeps the cast to int exact. Whether the engine has such a scene is
        // asked in Execute, since there is no engine to ask here.
        if (!ParseInt64(w[1], n) || n < 0 || n > INT32_MAX) {
            error = "load needs a scene number, got \"" + w[1] + "\"";
            return std::nullopt;
        }
        return cmd::Load{static_cast<int>(n)};
    }
    if (name == "tap" || name == "press" || name == "release" || name == "drag") {
        // The temporary string lives until the whole condition has been evaluated, so the pointer
        // from c_str() stays valid throughout Expect, which copies the text into error.
        if (!Expect(w, 3, (name + " X Y").c_str(), error)) return std::nullopt;
        float x = 0, y = 0;
        if (!ParseFloat(w[1], x) || !ParseFloat(w[2], y)) {
            error =
                name + " needs two numbers (reference units), got \"" + w[1] + " " + w[2] + "\"";
            return std::nullopt;
        }
        using A = cmd::Pointer::Action;
        A action = name == "tap"     ? A::Tap
                   : name == "press" ? A::Press
                   : name == "drag"  ? A::Drag
                                     : A::Release;
        return cmd::Pointer{action, x, y};
    }
    if (name == "click" || name == "type") {
        // The rest of the line is taken as one argument, so names and texts with spaces need no
        // quotes: "click Play Again" looks for an element called "Play Again". Quotes would be
        // taken as part of the name.
        std::string rest = RestAfter(line, 1);
        if (rest.empty()) {
            error = name == "click" ? "usage: click NAME" : "usage: type TEXT";
            return std::nullopt;
        }
        if (name == "click") return cmd::Click{rest};
        return cmd::Type{rest};
    }
    if (name == "nav") {
        static constexpr const char* kUsageNav = "nav up|down|left|right|tab|backtab|enter";
        if (!Expect(w, 2, kUsageNav, error)) return std::nullopt;
        static const std::pair<const char*, UiKey> kKeys[] = {
            {"up", UiKey::Up},       {"down", UiKey::Down}, {"left", UiKey::Left},
            {"right", UiKey::Right}, {"tab", UiKey::Tab},   {"backtab", UiKey::BackTab},
            {"enter", UiKey::Submit}};
        for (const auto& [word, key] : kKeys)
            if (w[1] == word) return cmd::Nav{key};
        error = "no navigation key \"" + w[1] + "\" (up, down, left, right, tab, backtab or enter)";
        return std::nullopt;
    }
    if (name == "dump") {
        if (!Expect(w, 1, "dump", error)) return std::nullopt;
        return cmd::Dump{};
    }
    if (name == "settle") {
        if (!Expect(w, 1, "settle", error)) return std::nullopt;
        return cmd::Settle{};
    }
    if (name == "quit") {
        if (!Expect(w, 1, "quit", error)) return std::nullopt;
        return cmd::Quit{};
    }
    error = "unknown command \"" + name + "\"";
    return std::nullopt;
}

ScriptRunner::ScriptRunner(Engine& engine, const Registry& registry, std::ostream& out)
    : engine_(engine), registry_(registry), out_(out) {}

ScriptRunner::Result ScriptRunner::Execute(const Command& command, std::string& error) {
    // std::visit needs an overload for each kind of command, so a kind added to Command without
    // one here fails to compile. The references are good for this one call.
    struct Visitor {
        ScriptRunner& r;
        std::string& error;
        Result operator()(const cmd::Nothing&) { return Result::Continue; }
        Result operator()(const cmd::Frames& f) {
            // The quit request is looked at before each frame: with "frames 3" and a quit asked
            // for during the second, two frames play and the result is Quit.
            // RunDriver::BetweenFrames counts frames commands off in its own loop and does not
            // send them here.
            for (std::int64_t k = 0; k < f.count && !r.engine_.quitRequested(); ++k)
                r.engine_.Frame(kHeadlessFrame);
            return r.engine_.quitRequested() ? Result::Quit : Result::Continue;
        }
        Result operator()(const cmd::Call& c) {
            // An empty string from Call means success, so error is also cleared of any earlier
            // text when the call works.
            error = r.registry_.Call(r.engine_.scene(), c.qualified, c.argument);
            if (!error.empty()) return Result::Failed;
            // What the operation destroyed is gone once it returns, as at the end of a frame.
            r.engine_.scene().FlushDestroyed();
            return Result::Continue;
        }
        Result operator()(const cmd::PressKey& k) {
            r.engine_.input().QueueKeyDown(k.key);
            return Result::Continue;
        }
        Result operator()(const cmd::PressButton& b) {
            r.engine_.input().QueueButtonDown(b.name);
            return Result::Continue;
        }
        Result operator()(const cmd::Tilt& t) {
            // Only x is replaced; y and z are read first and written back, so a tilt keeps the
            // rest of the acceleration.
            Vec3 g = r.engine_.input().acceleration();
            r.engine_.input().SetAcceleration({t.x, g.y, g.z});
            return Result::Continue;
        }
        Result operator()(const cmd::Slider& s) {
            r.engine_.input().SetSliderValue(s.value);
            return Result::Continue;
        }
        Result operator()(const cmd::PrefSet& p) {
            r.engine_.prefs().Write(p.key, p.value);
            return Result::Continue;
        }
        Result operator()(const cmd::PrefDelete& p) {
            r.engine_.prefs().DeleteKey(p.key);
            return Result::Continue;
        }
        Result operator()(const cmd::Load& l) {
            // Asked first, so an unknown number becomes a reported failure and LoadSceneNow is not
            // called with it.
            if (!r.engine_.HasScene(l.scene)) {
                error = "no scene number " + std::to_string(l.scene);
                return Result::Failed;
            }
            r.engine_.LoadSceneNow(l.scene);
            return Result::Continue;
        }
        Result operator()(const cmd::Dump&) {
            r.out_ << Snapshot(r.engine_, r.registry_) << '\n';
            r.out_.flush();
            return Result::Continue;
        }
        Result operator()(const cmd::Settle&) {
            // Answers come in real time, not in the script's frames: the services' own updates
            // run between frames (their callbacks on this thread, as in a frame) until nothing
            // is under way, for at most kSettleSeconds.
            GameServicesClient* client = r.engine_.gameServices();
            // The steady clock does not jump when the system time is set, so the wait keeps its
            // length.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleSeconds);
            // With no client, or one that is idle already, the command succeeds at once. busy() is
            // tested before the deadline, so an answer that arrives in the last update still
            // counts.
            while (client && client->busy()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    error = "settle: the game services are still busy after " +
                            std::to_string(static_cast<int>(kSettleSeconds)) + " s";
                    return Result::Failed;
                }
                client->Update(r.engine_, 0);
                // The short sleep keeps the wait from taking up a whole core, at the cost of about
                // 2 ms between updates.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return Result::Continue;
        }
        Result operator()(const cmd::Quit&) { return Result::Quit; }
        Result operator()(const cmd::Pointer& p) {
            Input& input = r.engine_.input();
            Vec2 at = r.engine_.ui().ReferenceToScreen({p.x, p.y});
            using A = cmd::Pointer::Action;
            // A tap passes the first and last tests and so queues Down, then Up, at one point; the
            // order of the tests matters for it. Press, drag and release queue one event each, all
            // for pointer 0, so a swipe is written as those commands in turn, with frames between
            // them if wanted.
            if (p.action == A::Tap || p.action == A::Press)
                input.QueuePointer(0, PointerPhase::Down, at);
            if (p.action == A::Drag) input.QueuePointer(0, PointerPhase::Move, at);
            if (p.action == A::Tap || p.action == A::Release)
                input.QueuePointer(0, PointerPhase::Up, at);
            return Result::Continue;
        }
        Result operator()(const cmd::Click& c) {
            // The layout is asked for now, so only elements laid out at this moment can be found.
            // Where several share the name, the first in layout order is taken.
            for (const LaidOutElement& e : r.engine_.ui().Layout(r.engine_.scene())) {
                if (e.object->name() != c.name) continue;
                // The click goes in as a pointer press and release at the element's centre,
                // through the input queue like a tap, rather than by calling the element itself.
                Vec2 at = e.screen.center();
                r.engine_.input().QueuePointer(0, PointerPhase::Down, at);
                r.engine_.input().QueuePointer(0, PointerPhase::Up, at);
                return Result::Continue;
            }
            error = "no element named \"" + c.name + "\" is shown";
            return Result::Failed;
        }
        Result operator()(const cmd::Type& t) {
            r.engine_.input().QueueText(t.text);
            return Result::Continue;
        }
        Result operator()(const cmd::Nav& n) {
            r.engine_.input().QueueUiKey(n.key);
            return Result::Continue;
        }
    };
    return std::visit(Visitor{*this, error}, command);
}

}  // namespace rw
