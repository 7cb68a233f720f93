// Several verifiers at once share nothing: each thread's verdicts are the one thread's.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/Registry.h"
#include "replay/Verify.h"
#include "support/Files.h"

namespace rw {
namespace {

// Seeds 1 and 2 give two recordings. Each is verified alone first, for a baseline, then by two of
// the four threads at the same time.
TEST(ReplayVerifyThreads, VerifiersOnFourThreadsAgreeWithOne) {
    RegisterGameClasses(Registry::Global());
    test::TempFolder dir("rollway-replay-threads");
    std::vector<std::vector<std::uint8_t>> files;
    for (const char* seed : {"1", "2"}) {
        const auto path = (dir.path() / (std::string(seed) + ".rwr")).string();
        std::istringstream in;
        std::ostringstream out, err;
        ASSERT_EQ(RunGame({"--headless", "--no-save", "--autopilot", "--invulnerable", "--frames",
                           "1500", "--seed", seed, "--record", path},
                          {in, out, err, false}),
                  0)
            << err.str();
        const std::string bytes = test::ReadBytes(path);
        files.emplace_back(bytes.begin(), bytes.end());
    }
    const replay::Simulation game{RegisterScenes, kGameScene, true};
    std::vector<replay::VerifyResult> alone;
    for (const auto& f : files) alone.push_back(replay::VerifyReplay(f, game));
    // Sized before the first thread starts, so each thread writes its own element and the vector
    // never reallocates under them. That is why no lock is needed here.
    std::vector<replay::VerifyResult> together(4);
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop goes on changing it. Threads 0 and 2 take
    // the first file, 1 and 3 the second, so both equal and different replays overlap.
    for (std::size_t t = 0; t < together.size(); ++t)
        threads.emplace_back([&, t] { together[t] = replay::VerifyReplay(files[t % 2], game); });
    // Joining comes before the results are read, and before the locals captured by reference go
    // away.
    for (auto& t : threads) t.join();
    for (std::size_t t = 0; t < together.size(); ++t) {
        EXPECT_EQ(together[t].verdict, replay::VerifyResult::Verdict::Valid) << together[t].reason;
        EXPECT_EQ(together[t].score, alone[t % 2].score);
        EXPECT_EQ(together[t].coins, alone[t % 2].coins);
    }
}

}  // namespace
}  // namespace rw
