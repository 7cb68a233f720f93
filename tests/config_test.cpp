/*
 * Writes small configuration files into a temporary folder, loads them over the defaults and
 * compares the resulting values, the captured error log and the returned error text. A fault in
 * one line goes to the log while LoadFile still returns true and the other lines count. A file
 * that cannot be a configuration at all makes LoadFile return false with the reason in its error
 * argument. The defaults are set before each load, so an expected "2" or "5" means that the file
 * changed nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/Configuration.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "support/Files.h"

namespace rw {
namespace {

using config_keys::kAdsHouseLoadDelay;
using config_keys::kAdsHouseRewardAfter;

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultConfiguration(config); }
    std::string Write(std::string_view bytes) {
        test::WriteBytes(file, bytes);
        return file.string();
    }
    // Declared before file, whose initializer takes its path from here.
    test::TempFolder folder{"rollway-config"};
    std::filesystem::path file = folder.path() / "rollway.conf";
    Config config;
    log::Capture log{log::Level::Error};
};

TEST_F(ConfigFileTest, EachBadLineIsOneErrorNamingFileLineAndKeyAndTheShippedValueStays) {
    struct Case {
        const char* line;
        const char* key;
        const char* says;  // empty: the line is good
        const char* value;
    };
    // Get returns the text as written, so 1e1 stays "1e1" and does not become 10. A comment is not
    // allowed after a value, and an unknown key reads back as empty.
    const Case cases[] = {
        {"ads.house.loadDelay = 0.5", kAdsHouseLoadDelay, "", "0.5"},
        {"ads.house.loadDelay=1e1", kAdsHouseLoadDelay, "", "1e1"},
        {"ads.house.rewardAfter = 3e9", kAdsHouseRewardAfter, "out of range (0 to 3600", "5"},
        {"ads.house.rewardAfter = -1", kAdsHouseRewardAfter, "out of range", "5"},
        {"ads.house.loadDelay = 0,5", kAdsHouseLoadDelay, "not a number", "2"},
        {"ads.house.loadDelay = 0x10", kAdsHouseLoadDelay, "not a number", "2"},
        {"ads.house.loadDelay = nan", kAdsHouseLoadDelay, "not a number", "2"},
        {"ads.house.loadDelay = 1 # one", kAdsHouseLoadDelay, "not a number", "2"},
        {"ads.provider = unity", config_keys::kAdsProvider, "not one of house, never", "house"},
        {"ads.testMode = maybe", config_keys::kAdsTestMode, "not true or false", "false"},
        {"ads.gameId =", config_keys::kAdsGameId, "is empty", "rollway-house"},
        {"services.provider = cloud", config_keys::kServicesProvider, "not one of auto, local",
         "auto"},
        {"dev.menu = yes", config_keys::kDevMenu, "", "yes"},
        {"ads.provder = never", "ads.provder", "unknown key", ""},
        {"dev.menu", "dev.menu", "is not \"key = value\"", "false"},
    };
    for (const Case& c : cases) {
        // A new Config for each case: otherwise the 0.5 of the first line would stay and hide
        // whether a bad line leaves the default of 2.
        Config fresh;
        SetDefaultConfiguration(fresh);
        log.Clear();
        std::string error;
        ASSERT_TRUE(fresh.LoadFile(Write(std::string("# tuning\n\n") + c.line + "\n"), error))
            << error;
        EXPECT_EQ(fresh.Get(c.key), c.value) << c.line;
        if (*c.says == '\0') {
            // The message is evaluated only when the check fails, so lines()[0] is not touched
            // while the log is empty.
            EXPECT_TRUE(log.lines().empty()) << c.line << ": " << log.lines()[0].text;
            continue;
        }
        // An ASSERT, because the next line takes the first entry.
        ASSERT_EQ(log.lines().size(), 1u) << c.line;
        const std::string& said = log.lines()[0].text;
        EXPECT_NE(said.find(file.string() + ":3:"), std::string::npos) << said;
        EXPECT_NE(said.find(c.key), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

TEST_F(ConfigFileTest, TheOtherLinesStillCount) {
    std::string error;
    // Carriage returns must not end up in the values, and the unknown key stands between two good
    // lines to show that reading goes on after it.
    ASSERT_TRUE(config.LoadFile(
        Write("ads.house.loadDelay = 0.25\r\nbogus = 1\r\nads.house.rewardAfter = 7\r\n"), error));
    EXPECT_EQ(config.Get(kAdsHouseLoadDelay), "0.25");
    EXPECT_EQ(config.Get(kAdsHouseRewardAfter), "7");
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(ConfigFileTest, AByteOrderMarkIsReadPastAndSaidSo) {
    std::string error;
    // The literal is split because a hex escape takes every hex digit that follows: joined up,
    // \xBF would swallow the "ad" of "ads".
    ASSERT_TRUE(config.LoadFile(Write("\xEF\xBB\xBF"
                                      "ads.house.loadDelay = 1\n"),
                                error));
    EXPECT_EQ(config.Get(kAdsHouseLoadDelay), "1");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("byte-order mark"), std::string::npos);
}

TEST_F(ConfigFileTest, WhatIsNoConfigurationFileIsRefusedWhole) {
    struct Case {
        std::string path;
        const char* says;
    };
    // Begins with a good line, so a value still at "2" shows that nothing was taken before the
    // size was refused.
    const std::string big = folder.path() / "big.conf";
    test::WriteBytes(big, "ads.house.loadDelay = 1\n" + std::string(70 * 1024, '#'));
    const std::string utf16 = folder.path() / "utf16.conf";
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The split before the 1 keeps \0 and 1 from being read as the single octal escape \01.
    test::WriteBytes(utf16, std::string("\xFF\xFE"
                                        "a\0=\0"
                                        "1\0",
                                        8));
    const Case cases[] = {
        {folder.path().string(), "is a folder"},
        {"/dev/zero", "not a regular file"},
        {(folder.path() / "missing.conf").string(), "cannot read"},
        {big, "larger than 64 KiB"},
        {utf16, "UTF-16"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(config.LoadFile(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(config.Get(kAdsHouseLoadDelay), "2") << c.path;
    }
}

}  // namespace
}  // namespace rw
