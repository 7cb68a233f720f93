// The script language that drives the game from tests, bots and the command line: one command a
// line, '#' starts a comment.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "platform/Input.h"
#include "platform/store/KeyValueStore.h"

namespace rw {

class Engine;
class Registry;

namespace cmd {
struct Frames {
    std::int64_t count;
};
struct Call {
    std::string qualified;
    std::string argument;
};
struct PressKey {
    Key key;
};
// A virtual button of the on-screen input layer, by its name.
struct PressButton {
    std::string name;
};
struct Tilt {
    float x;
};
struct Slider {
    float value;
};
struct PrefSet {
    std::string key;
    StoredValue value;
};
struct PrefDelete {
    std::string key;
};
struct Load {
    int scene;
};
// Pointer 0 at reference coordinates: a tap is a press and a release.
struct Pointer {
    enum class Action { Tap, Press, Release, Drag } action;
    float x, y;
};
struct Click {
    std::string name;
};
struct Type {
    std::string text;
};
struct Nav {
    UiKey key;
};
struct Dump {};
// Lets the game services finish the work under way (a server's answers) before the next command.
struct Settle {};
struct Quit {};
struct Nothing {};  // blank line or comment
}  // namespace cmd

using Command =
    std::variant<cmd::Nothing, cmd::Frames, cmd::Call, cmd::PressKey, cmd::Tilt, cmd::Slider,
                 cmd::PrefSet, cmd::PrefDelete, cmd::Load, cmd::Dump, cmd::Quit, cmd::Pointer,
                 cmd::Click, cmd::Type, cmd::Nav, cmd::PressButton, cmd::Settle>;

// A parsed line of a script, with its line number for messages.
struct ScriptLine {
    int number;
    Command command;
};

// Parses one line. A call is checked against the registry: the class, the operation and the kind
// of its argument. On failure returns nothing and says why.
std::optional<Command> ParseCommand(const std::string& line, const Registry& registry,
                                    std::string& error);

// The longest script line read: scripts are typed or written by hand, and an endless line (a
// script of /dev/zero) must end in an error, not in memory running out.
inline constexpr std::size_t kLongestScriptLine = 64 * 1024;

enum class LineRead { Line, End, TooLong };
// Reads the next line of a script into `line` (without its newline); TooLong when it runs past
// kLongestScriptLine, which leaves the rest of the stream unread.
LineRead ReadScriptLine(std::istream& in, std::string& line);

// Frame length of the headless loop.
inline constexpr double kHeadlessFrame = 1.0 / 60.0;

class ScriptRunner {
public:
    // The longest "settle" waits for the game services.
    static constexpr double kSettleSeconds = 15;

    ScriptRunner(Engine& engine, const Registry& registry, std::ostream& out);

    enum class Result { Continue, Quit, Failed };
    // Runs one command; on failure error says why and nothing of the command was done.
    Result Execute(const Command& command, std::string& error);

private:
    Engine& engine_;
    const Registry& registry_;
    std::ostream& out_;
};

}  // namespace rw
