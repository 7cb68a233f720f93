// The replay reader against damage it has never seen: seeded mutations of the checked-in corpus
// (bits flipped, bytes set, cuts, repeats), half with the checksum made right so the damage
// reaches the fields behind it. Each is read whole or refused with a reason; under the asan
// build nothing is read out of bounds. (scripts/fuzz-replay runs libFuzzer on the same corpus.)
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Random.h"
#include "replay/ReplayFile.h"
#include "support/Files.h"

namespace rw {
namespace {

std::vector<std::vector<std::uint8_t>> Corpus() {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(ROLLWAY_SOURCE_DIR) / "tests/data/replays")) {
        const std::string bytes = test::ReadBytes(e.path());
        files.emplace_back(bytes.begin(), bytes.end());
    }
    return files;
}

void FixChecksum(std::vector<std::uint8_t>& b) {
    if (b.size() < 8) return;
    const std::uint32_t crc = replay::Crc32({b.data(), b.size() - 4});
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

TEST(ReplayReader, MutatedFilesAreReadOrRefusedWithAReason) {
    const auto corpus = Corpus();
    ASSERT_GE(corpus.size(), 2u);
    Random random(20261225);
    int read = 0, refused = 0;
    for (int n = 0; n < 20000; ++n) {
        std::vector<std::uint8_t> b = corpus[static_cast<std::size_t>(n) % corpus.size()];
        const int edits = random.Range(1, 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const auto at = static_cast<std::size_t>(random.Range(0, static_cast<int>(b.size())));
            switch (random.Range(0, 4)) {
                case 0:
                    b[at] ^= static_cast<std::uint8_t>(1u << random.Range(0, 8));
                    break;
                case 1:
                    b[at] = static_cast<std::uint8_t>(random.Range(0, 256));
                    break;
                case 2:
                    b.resize(at);
                    break;
                default:
                    b.insert(b.begin() + static_cast<long>(at), b.begin(),
                             b.begin() + static_cast<long>(std::min<std::size_t>(at, 32)));
                    break;
            }
        }
        if (n % 2) FixChecksum(b);
        replay::Journal j;
        std::string error;
        if (replay::DecodeReplay(b, j, error)) {
            ++read;
        } else {
            ++refused;
            ASSERT_FALSE(error.empty());
        }
    }
    // Most damage is caught; some (a changed saved value, a flipped key bit) reads as another
    // sound replay, which the verifier's replay of it then judges.
    EXPECT_GT(refused, read);
}

}  // namespace
}  // namespace rw
