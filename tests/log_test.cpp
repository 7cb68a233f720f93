#include "platform/Log.h"

#include <gtest/gtest.h>

namespace rw {

TEST(Log, FilteredLevelsReachNoSinkAndSkipFormatting) {
    log::Capture capture(log::Level::Error);
    log::Info("piece ", 42);
    log::Error("error");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "error");
    EXPECT_FALSE(log::Enabled(log::Level::Info));
}

TEST(Log, ArgumentsAreJoinedInOrder) {
    log::Capture capture(log::Level::Info);
    log::Info("a", 1, ' ', 2.5f, ' ', true, std::string(" s"));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "a1 2.5 true s");
}

TEST(Log, CaptureRestoresLevelAndSinks) {
    log::SetLevel(log::Level::Error);
    {
        log::Capture capture(log::Level::Info);
        EXPECT_EQ(log::GetLevel(), log::Level::Info);
    }
    EXPECT_EQ(log::GetLevel(), log::Level::Error);
    EXPECT_TRUE(log::Enabled(log::Level::Error));
}

}  // namespace rw
