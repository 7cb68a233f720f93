// Real replays for the server's tests: autopilot runs recorded by the headless game
// (rollway --headless --autopilot --seed S --frames N --record FILE), each made once per test
// binary, and forgeries of them made by editing the decoded run and encoding it again, so the
// file itself is well-formed and only the run is false.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "replay/Journal.h"
#include "replay/ReplayFile.h"
#include "tests/support/Files.h"

namespace rw::test {

// The replay of an autopilot run on `seed`, ended by the frame limit (60 frames a second) or
// by the ball's death, whichever is first.
inline std::string RecordedReplay(std::uint64_t seed, int frames) {
    static std::mutex mutex;
    static TempFolder folder("rollway-replays");
    static std::map<std::pair<std::uint64_t, int>, std::string> made;
    std::lock_guard lock(mutex);
    const auto key = std::pair{seed, frames};
    if (auto it = made.find(key); it != made.end()) return it->second;
    const auto path =
        folder.path() / ("run-" + std::to_string(seed) + "-" + std::to_string(frames) + ".rwr");
    const pid_t child = fork();
    if (child == 0) {
        const std::string seedText = std::to_string(seed), framesText = std::to_string(frames);
        const std::string file = path.string();
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(ROLLWAY_BINARY, ROLLWAY_BINARY, "--headless", "--no-save", "--autopilot", "--frames",
              framesText.c_str(), "--seed", seedText.c_str(), "--record", file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "recording seed " << seed;
    const std::string bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.empty()) << "no replay recorded for seed " << seed;
    made[key] = bytes;
    return bytes;
}

inline replay::Journal DecodedReplay(const std::string& bytes) {
    replay::Journal journal;
    std::string error;
    EXPECT_TRUE(replay::DecodeReplay(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, journal, error))
        << error;
    return journal;
}

// The replay with its run changed by `edit`, as a well-formed file.
inline std::string EditedReplay(const std::string& bytes,
                                const std::function<void(replay::Journal&)>& edit) {
    replay::Journal journal = DecodedReplay(bytes);
    edit(journal);
    const std::vector<std::uint8_t> out = replay::EncodeReplay(journal);
    return {out.begin(), out.end()};
}

}  // namespace rw::test
