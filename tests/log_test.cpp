/*
 * Checks what becomes of a logged message on its way to the sinks: filtering by level, joining of
 * arguments, the tree-relative file and line, and escaping of control bytes. The tests in this
 * process read messages back through a scoped log::Capture or an added sink. The last one instead
 * runs the game binary on a prepared data folder and reads its stderr.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/store/OpenStore.h"
#include "support/Files.h"

namespace rw {

TEST(Log, FilteredLevelsReachNoSinkAndSkipFormatting) {
    log::Capture capture(log::Level::Error);
    log::Info("piece ", 42);
    log::Error("error");
    // Asserts rather than expects, because lines()[0] below needs an element to exist.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "error");
    EXPECT_FALSE(log::Enabled(log::Level::Info));
}

// The char must come out as a character, not as the number 32, and the bool as a word.
TEST(Log, ArgumentsAreJoinedInOrder) {
    log::Capture capture(log::Level::Info);
    log::Info("a", 1, ' ', 2.5f, ' ', true, std::string(" s"));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "a1 2.5 true s");
}

TEST(Log, CaptureRestoresLevelAndSinks) {
    log::SetLevel(log::Level::Error);
    {
        // The inner block ends the capture's life, so its destructor has run before the level is
        // checked again.
        log::Capture capture(log::Level::Info);
        EXPECT_EQ(log::GetLevel(), log::Level::Info);
    }
    EXPECT_EQ(log::GetLevel(), log::Level::Error);
    EXPECT_TRUE(log::Enabled(log::Level::Error));
}

TEST(Log, EachLineSaysWhereInTheTreeItWasLogged) {
    log::Capture capture(log::Level::Info);
    // The line numbers expected below are counted from here, so nothing may be put between this
    // call and the Info call two lines down.
    log::Error("error");
    const unsigned errorLine = __LINE__ - 1;
    log::Info(42);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].text, "error") << "the text itself is left as it was";
    EXPECT_EQ(capture.lines()[0].file, "tests/log_test.cpp");
    EXPECT_EQ(capture.lines()[0].line, errorLine);
    EXPECT_EQ(capture.lines()[1].line, errorLine + 2);

    std::vector<std::string> finished;
    // A sink gets the finished line with its "file:line: " prefix, while a capture keeps text and
    // place apart. The expected number is again an offset from __LINE__, so the statements from
    // the Error call to the check must stay together.
    const int sink =
        log::AddSink([&](log::Level, std::string_view l) { finished.emplace_back(l); });
    log::Error("error");
    log::RemoveSink(sink);
    EXPECT_EQ(finished, std::vector<std::string>{
                            "tests/log_test.cpp:" + std::to_string(__LINE__ - 3) + ": error"});
}

TEST(Log, ControlCharactersAndBrokenTextAreWrittenAsBytes) {
    // Some literals are split because a \x escape takes in every hex digit after it: "\x9b31m"
    // would not be the byte 9b followed by "31m". The case with a NUL passes its length, 12, or
    // the string would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, 100%", "plain text, 100%"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"two\nlines\r\tand\x7f", "two\\x0alines\\x0d\\x09and\\x7f"},
        {"C1 \xc2\x9b"
         "31m",
         "C1 \\xc2\\x9b31m"},  // CSI as a character
        {"Log in ba\xc5\x9f"
         "ar\xc4\xb1l\xc4\xb1 \xe2\x82\xac \xf0\x9f\x8e\xb1",
         "Log in ba\xc5\x9f"
         "ar\xc4\xb1l\xc4\xb1 \xe2\x82\xac \xf0\x9f\x8e\xb1"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        {"stray \x9b and \xff", "stray \\x9b and \\xff"},
        {"overlong \xc0\x9b", "overlong \\xc0\\x9b"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {std::string("nul \0 inside", 12), "nul \\x00 inside"},
    };
    for (const auto& [text, logged] : cases) {
        // A new capture for each case keeps lines()[0] the line of that case.
        log::Capture capture(log::Level::Info);
        log::Info(text);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].text, logged);
    }
}

// The game as a player runs it: a saved text with terminal escapes reaches stderr only as \xNN,
// and each line names its file within the tree, never the folder it was built in.
TEST(Log, AStoredTextCannotDriveThePlayersTerminal) {
    test::TempFolder dir;
    {
        // The store is destroyed at the end of this block, before the game opens the same folder.
        auto store = OpenPersistentStore(dir.path());
        store->SetString("PurchasedBalls", "\x1b[2J\x1b[31m1");
        store->SetInt("IsGameNew", 1);
    }
    test::WriteBytes(dir.path() / "script", "call BallChoseSettings.SetUpShop\nframes 2\n");
    // The order of the redirections matters: stderr is pointed at the pipe first, and only then is
    // stdout discarded. The other way round both would be lost.
    const std::string command = std::string("'") + ROLLWAY_BINARY + "' --headless --data-dir '" +
                                dir.path().string() + "' --log-level info --script '" +
                                (dir.path() / "script").string() + "' 2>&1 >/dev/null";
    FILE* game = popen(command.c_str(), "r");
    ASSERT_TRUE(game);
    std::string err;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, game)) > 0;) err.append(buf, n);
    EXPECT_EQ(pclose(game), 0) << err;

    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find("[error] shop/BallChoseSettings.cpp:"), std::string::npos) << err;
    EXPECT_NE(err.find("stored as \\x1b[2J\\x1b[31"), std::string::npos) << err;
    EXPECT_EQ(err.find(ROLLWAY_SOURCE_DIR), std::string::npos) << err;
}

}  // namespace rw
