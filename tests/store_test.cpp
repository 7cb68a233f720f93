/*
 * Checks the key-value store, from single reads and writes up to the way a game opens it on its
 * data folder. A typed suite runs the same tests on the memory and the SQLite backend, and for
 * SQLite repeats each check after closing and reopening the file. Later tests work on real files
 * and fork children that play a killed writer, a lock holder, a second game or another user. Pipes
 * keep parent and child in step, and a child ends by _exit or a signal so that its copy of the
 * test runner does not carry on.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Game.h"
#include "platform/Log.h"
#include "platform/services/LocalLeaderboard.h"
#include "platform/store/FolderLock.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"
#include "platform/store/SqliteFiles.h"
#include "platform/store/SqliteStore.h"
#include "tests/support/Files.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A folder of this file's own under the test's temporary folder.
class TempFolder : public test::TempFolder {
public:
    TempFolder() : test::TempFolder("rollway-store") {}
};
using test::RawSql;
using test::ReadBytes;
using test::WriteBytes;

// Records a failure but still returns, because ASSERT cannot be used in a function with a result.
// The pointer is then null, so callers that chain a call onto it rely on the open succeeding. The
// move is spelled out because a member of a local is not moved on return by itself.
std::unique_ptr<SqliteStore> OpenSqlite(const fs::path& file) {
    auto opened = SqliteStore::Open(file);
    EXPECT_NE(opened.store, nullptr) << file << ": " << opened.reason;
    return std::move(opened.store);
}

// Runs SQL straight on a file, to build files the store itself would never write.
// "prefix" + std::to_string(n), which GCC 12 falsely flags with -Wrestrict.
std::string Numbered(std::string_view prefix, long long n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// Adds the comparison as 0 or 1, so lines of other levels do not count. Many tests demand exactly
// one error for one problem, however many calls it touches.
int ErrorCount(const log::Capture& capture) {
    int n = 0;
    for (const auto& line : capture.lines()) n += line.level == log::Level::Error;
    return n;
}

// Joins the captured lines without filtering them by level. It serves as the text of failed checks
// and as part of the report in OpenAsAnotherUser.
std::string Errors(const log::Capture& capture) {
    std::string out;
    for (const auto& line : capture.lines()) out += line.text + "\n";
    return out;
}

// ---- Both backends ------------------------------------------------------------------------

struct MemoryBackend {
    // The folder is ignored, as there is no file behind this store.
    static std::unique_ptr<KeyValueStore> Open(const fs::path&) {
        return std::make_unique<MemoryStore>();
    }
    // A second MemoryStore would start empty, so CheckLiveAndReopened must skip its reopening half
    // here.
    static constexpr bool kReopens = false;
};

struct SqliteBackend {
    static std::unique_ptr<KeyValueStore> Open(const fs::path& dir) {
        // The same file name every time, so a later Open on the folder finds what the earlier
        // store saved.
        return OpenSqlite(dir / "prefs.db");
    }
    static constexpr bool kReopens = true;
};

template <class Backend>
class StoreBackend : public testing::Test {
protected:
    void SetUp() override {
        store_ = Backend::Open(dir_.path());
        // A fatal failure in SetUp keeps the test body from running, so store() has a store to
        // return.
        ASSERT_NE(store_, nullptr);
    }

    KeyValueStore& store() { return *store_; }

    // Checks the live store, then (for SQLite) what a fresh open of the file finds.
    template <class Check>
    void CheckLiveAndReopened(Check check) {
        {
            SCOPED_TRACE("live");
            check(store());
        }
        // Decided at compile time for each backend, so the memory tests make only the live check.
        if constexpr (Backend::kReopens) {
            // The old store is closed before the file is opened again, so the second check sees
            // what reached the file. It also means that a reference taken from store() before this
            // call is dangling afterwards, and that the check runs twice and must not change what
            // it tests.
            store_.reset();
            store_ = Backend::Open(dir_.path());
            ASSERT_NE(store_, nullptr);
            SCOPED_TRACE("reopened");
            check(store());
        }
    }

    // Declared before store_, so it is destroyed after it and the store is closed while its folder
    // still exists.
    TempFolder dir_;
    std::unique_ptr<KeyValueStore> store_;
};

using Backends = testing::Types<MemoryBackend, SqliteBackend>;
class BackendNames {
public:
    // Names the typed tests after their backend. Whatever is not MemoryBackend becomes "Sqlite",
    // so a third backend would need a branch of its own.
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
    }
};
TYPED_TEST_SUITE(StoreBackend, Backends, BackendNames);

TYPED_TEST(StoreBackend, MissingKeyGivesEachDefault) {
    // Members need this-> because the base class depends on the template parameter, and the
    // compiler does not search such a base for plain names.
    this->CheckLiveAndReopened([](KeyValueStore& s) {
        EXPECT_FALSE(s.HasKey(prefkeys::kCoin));
        EXPECT_FALSE(s.Read(prefkeys::kCoin).has_value());
        EXPECT_EQ(s.GetInt(prefkeys::kCoin, 7), 7);
        EXPECT_EQ(s.GetFloat(prefkeys::kGyroSensitivity, 2.5f), 2.5f);
        EXPECT_EQ(s.GetString(prefkeys::kPurchasedBalls, "100"), "100");
        EXPECT_TRUE(s.All().empty());
    });
}

TYPED_TEST(StoreBackend, WritesReplaceAndAllListsSortedByKey) {
    auto& s = this->store();
    s.SetInt(prefkeys::kCoin, 120);
    s.SetInt(prefkeys::kCoin, 125);
    s.SetFloat(prefkeys::kGyroSensitivity, 4.0f);
    s.SetString(prefkeys::kPurchasedBalls, "1000");
    s.SetString(prefkeys::kPurchasedBalls, "1010");
    // A key may change kind; the latest write decides it.
    s.SetString(prefkeys::kHighScorePS, "old");
    s.SetInt(prefkeys::kHighScorePS, 9000);

    this->CheckLiveAndReopened([](KeyValueStore& s) {
        EXPECT_EQ(s.GetInt(prefkeys::kCoin), 125);
        EXPECT_EQ(s.GetFloat(prefkeys::kGyroSensitivity), 4.0f);
        EXPECT_EQ(s.GetString(prefkeys::kPurchasedBalls), "1010");
        EXPECT_EQ(s.GetInt(prefkeys::kHighScorePS), 9000);
        // The key held the text "old" before the number, so getting the fallback shows that the
        // text is gone and that 9000 is not converted.
        EXPECT_EQ(s.GetString(prefkeys::kHighScorePS, "fb"), "fb");

        const auto all = s.All();
        ASSERT_EQ(all.size(), 4u);
        // The order is by bytes, where capitals come before small letters: "PurchasedBalls" is
        // listed ahead of "gyroSensitivity".
        EXPECT_EQ(all[0].key, "Coin");
        EXPECT_EQ(all[0].value, StoredValue{125});
        EXPECT_EQ(all[1].key, "PurchasedBalls");
        EXPECT_EQ(all[1].value, StoredValue{"1010"s});
        EXPECT_EQ(all[2].key, "gyroSensitivity");
        EXPECT_EQ(all[2].value, StoredValue{4.0f});
        EXPECT_EQ(all[3].key, "highScorePS");
    });
}

TYPED_TEST(StoreBackend, ReadingAsAnotherKindGivesTheFallback) {
    auto& s = this->store();
    // The same "3" in each kind, so no reader can pass by converting.
    s.SetInt("asInt", 3);
    s.SetFloat("asFloat", 3.0f);
    s.SetString("asText", "3");

    this->CheckLiveAndReopened([](KeyValueStore& s) {
        // Each row lists what the three readers give for one key. Only the reader of the right
        // kind sees the 3, while the other two return their fallbacks even though HasKey says the
        // key is there.
        struct Row {
            const char* key;
            std::int32_t i;
            float f;
            std::string text;
        };
        const Row rows[] = {
            {"asInt", 3, -1.0f, "fb"},
            {"asFloat", -1, 3.0f, "fb"},
            {"asText", -1, -1.0f, "3"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.key);
            EXPECT_TRUE(s.HasKey(row.key));
            EXPECT_EQ(s.GetInt(row.key, -1), row.i);
            EXPECT_EQ(s.GetFloat(row.key, -1.0f), row.f);
            EXPECT_EQ(s.GetString(row.key, "fb"), row.text);
        }
    });
}

TYPED_TEST(StoreBackend, DeleteKeyRemovesOnlyThatKey) {
    auto& s = this->store();
    s.SetInt(prefkeys::kMusicOn, 1);
    s.SetInt(prefkeys::kGameSoundOn, 0);
    s.SetFloat(prefkeys::kGameSpeed, 1.25f);
    s.DeleteKey(prefkeys::kGameSoundOn);
    // Deleting a key that does not exist must leave the other entries untouched.
    s.DeleteKey("neverWritten");

    this->CheckLiveAndReopened([](KeyValueStore& s) {
        EXPECT_FALSE(s.HasKey(prefkeys::kGameSoundOn));
        // The deleted value was 0, so a default of 1 tells a missing entry from one that survived.
        EXPECT_EQ(s.GetInt(prefkeys::kGameSoundOn, 1), 1);
        EXPECT_EQ(s.GetInt(prefkeys::kMusicOn), 1);
        EXPECT_EQ(s.GetFloat(prefkeys::kGameSpeed), 1.25f);
        EXPECT_EQ(s.All().size(), 2u);
    });
}

TYPED_TEST(StoreBackend, DeleteAllEmptiesAndTheStoreStaysUsable) {
    auto& s = this->store();
    for (const auto key : prefkeys::kDataResetKeys) s.SetInt(key, 1);
    s.DeleteAll();
    this->CheckLiveAndReopened([](KeyValueStore& s) { EXPECT_TRUE(s.All().empty()); });

    // Goes through store() again, because for SQLite the check above has replaced the store that s
    // refers to.
    this->store().SetInt(prefkeys::kCoin, 5);
    this->CheckLiveAndReopened([](KeyValueStore& s) {
        ASSERT_EQ(s.All().size(), 1u);
        EXPECT_EQ(s.GetInt(prefkeys::kCoin), 5);
    });
}

TYPED_TEST(StoreBackend, NumbersRoundTripBitForBit) {
    const std::int32_t ints[] = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::pow(4.0f, -0.37f),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::bit_cast<float>(0xffc01234u)};  // a NaN with a payload
    auto& s = this->store();
    for (std::size_t i = 0; i < std::size(ints); ++i) s.SetInt(Numbered("i", i), ints[i]);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        s.SetFloat(Numbered("f", i), floats[i]);
    }

    this->CheckLiveAndReopened([&](KeyValueStore& s) {
        // The fallback of 42 is not among the numbers, here or in the float loop, so a lost entry
        // cannot pass as a stored one.
        for (std::size_t i = 0; i < std::size(ints); ++i) {
            EXPECT_EQ(s.GetInt(Numbered("i", i), 42), ints[i]);
        }
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            const float got = s.GetFloat(Numbered("f", i), 42.0f);
            // Compares bits instead of values. A NaN is unequal to itself and -0.0f equals 0.0f,
            // so a comparison of floats would fail on a good NaN and overlook a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(floats[i]))
                << "float #" << i << " read back as " << got;
        }
    });
}

TYPED_TEST(StoreBackend, KeysAreCaseSensitiveExactBytes) {
    // Each key differs from another by as little as a letter's case or a trailing space. The empty
    // key and the one with a zero byte inside need their length kept, since a C string would cut
    // "Music\0On" down to "Music".
    const std::string keys[] = {
        "MusicOn", "musicOn", "MUSICON", "musicon", "MusicOn ", "", "Music\0On"s, "Münze",
    };
    auto& s = this->store();
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // Every key gets its own number from 100 up, so two keys treated as one would show as a
        // wrong value, and a missing one as 0.
        s.SetInt(keys[i], static_cast<std::int32_t>(i) + 100);
    }

    this->CheckLiveAndReopened([&](KeyValueStore& s) {
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            EXPECT_EQ(s.GetInt(keys[i]), static_cast<std::int32_t>(i) + 100) << "key #" << i;
        }
        std::vector<std::string> expected(std::begin(keys), std::end(keys));
        // std::string also compares byte by byte, so this gives the order All has to use: the
        // empty key first, and "MUSICON" before "MusicOn".
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> listed;
        for (const auto& e : s.All()) listed.push_back(e.key);
        EXPECT_EQ(listed, expected);
    });
}

TYPED_TEST(StoreBackend, TextValuesRoundTripExactly) {
    // The empty text must stay distinct from a missing entry, which is why HasKey and a fallback
    // are checked for each. The zero byte tests that lengths are kept, and the last text that
    // values are not pasted into the SQL.
    const std::string texts[] = {"",
                                 "1010011",
                                 "a\0b"s,
                                 "neon \xF0\x9F\x8C\x88 ünï",
                                 std::string(100000, 'x'),
                                 "'; DROP TABLE prefs; --"};
    auto& s = this->store();
    for (std::size_t i = 0; i < std::size(texts); ++i) s.SetString(Numbered("t", i), texts[i]);

    this->CheckLiveAndReopened([&](KeyValueStore& s) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const std::string key = Numbered("t", i);
            EXPECT_TRUE(s.HasKey(key));
            EXPECT_EQ(s.GetString(key, "fallback"), texts[i]) << "text #" << i;
        }
    });
}

// ---- Durability ---------------------------------------------------------------------------

std::string DurableKey(int trial, int i) {
    // The trial is part of the key because all trials share one file: trial 2 writes "t2/k0",
    // which cannot be mistaken for the "t0/k0" left from the first.
    return Numbered("t", trial) + Numbered("/k", i);
}
std::string DurableLast(int trial) {
    return Numbered("t", trial) + "/last";
}
// Depends on i alone, so the parent can work out what the child must have written. The kinds take
// turns: 3 is stored as an int, 4 as the float 0.4 and 5 as the text "v5".
StoredValue DurableValue(int i) {
    switch (i % 3) {
        case 0:
            return StoredValue{i};
        case 1:
            return StoredValue{static_cast<float>(i) * 0.1f};
        default:
            return StoredValue{Numbered("v", i)};
    }
}

// Writes keys until killed, telling the parent through `fd` after each completed iteration.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int trial, int fd) {
    // The exit codes differ for a failed open, a failed report and a loop that ran out. The parent
    // prints the status when the child was not ended by the kill.
    auto opened = SqliteStore::Open(file);
    if (!opened.store) _exit(2);
    for (std::int32_t i = 0; i < 10'000'000; ++i) {
        // The order matters: first the entry, then the "last" marker, then the report. A number
        // that reaches the parent therefore vouches for both writes of that round.
        opened.store->Write(DurableKey(trial, i), DurableValue(i));
        opened.store->SetInt(DurableLast(trial), i);
        if (write(fd, &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(4);
}

TEST(StoreDurability, KilledWriterLosesAtMostTheWriteInFlight) {
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.db";
    // Random for each run, and shown in the trace of a failure so that the same kill points can be
    // tried again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(Numbered("seed ", seed));
    std::mt19937 rng(seed);

    // Each trial reopens the file the last one was killed over, so recovery is exercised too.
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(Numbered("trial ", trial));
        // The parent waits for this many reports, then for up to 400 microseconds more, so the
        // kill can land at different places within a round.
        const int killAfter = std::uniform_int_distribution<int>(1, 1500)(rng);
        const int extraDelayUs = std::uniform_int_distribution<int>(0, 400)(rng);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(file, trial, fds[1]);
        }
        // The parent gives up its own write end. Otherwise the pipe would stay open after the
        // child's death and the last read would wait forever.
        close(fds[1]);

        std::vector<std::int32_t> reported;
        // With false it stops after killAfter reports; with true it reads until the pipe is closed
        // and empty. The second call is needed because the child may have reported further rounds
        // before it died.
        auto readRecords = [&](bool untilEof) {
            std::int32_t i;
            while (untilEof || static_cast<int>(reported.size()) < killAfter) {
                const ssize_t n = read(fds[0], &i, sizeof i);
                if (n != sizeof i)
                    break;  // EOF: the child is gone (pipe writes this small are atomic)
                reported.push_back(i);
            }
        };
        readRecords(false);
        std::this_thread::sleep_for(std::chrono::microseconds(extraDelayUs));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        readRecords(true);
        close(fds[0]);
        // Guards the meaning of the trial: a writer that stopped by itself would have closed its
        // store or failed, and no kill would have been tested.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended on its own, status " << status;
        ASSERT_GE(static_cast<int>(reported.size()), killAfter);

        auto store = OpenSqlite(file);
        ASSERT_NE(store, nullptr);
        // With 10 reports, rounds 0 to 9 are complete and must be there in full. Round 10 may have
        // written nothing, its entry, or its entry and the marker.
        const int done = static_cast<int>(reported.size());
        for (int i = 0; i < done; ++i) {
            ASSERT_EQ(reported[i], i);
            ASSERT_EQ(store->Read(DurableKey(trial, i)), DurableValue(i)) << "write " << i;
        }
        // Nothing beyond the one iteration that may have been in flight.
        EXPECT_FALSE(store->HasKey(DurableKey(trial, done + 1)));
        // The marker is written before the report, so after 10 reports it reads 9, or 10 if the
        // kill came between the two.
        const std::int32_t last = store->GetInt(DurableLast(trial), -1);
        EXPECT_TRUE(last == done - 1 || last == done) << "last " << last << " after " << done;
        // The entry of the interrupted round may be absent, but if it is there it has to be whole.
        if (store->HasKey(DurableKey(trial, done))) {
            EXPECT_EQ(store->Read(DurableKey(trial, done)), DurableValue(done));
        }
    }
}

// ---- Another program holding a lock on the file -------------------------------------------

// Another process with a write transaction open on the file, until Release.
class ForeignLock {
public:
    // Returns once the child holds the lock: the child sends its byte only after BEGIN IMMEDIATE,
    // which takes the write lock at once without changing anything. If a pipe cannot be made,
    // child_ stays -1 and Release has nothing to do.
    explicit ForeignLock(const fs::path& file) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            // The child has to drop its copy of this end, or its own read below would not see the
            // pipe close when the parent lets go.
            close(release[1]);
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                _exit(2);
            }
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            // Blocks until the parent closes its end. The read then returns 0, which is the signal
            // to roll back and leave; only a negative result is an error.
            if (read(release[0], &byte, 1) < 0) _exit(4);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the lock holder did not start";
        close(ready[0]);
    }
    ~ForeignLock() { Release(); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // Closing the pipe asks the child to let go, and waiting for its exit makes sure that the lock
    // is gone on return. Setting child_ to -1 turns a second call, such as the destructor's after
    // an explicit Release, into a no-op.
    void Release() {
        if (child_ <= 0) return;
        close(release_);
        int status = 0;
        waitpid(child_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
};

// What the file itself holds for `key`, read behind the store's back.
std::optional<std::int64_t> IntOnDisk(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    std::optional<std::int64_t> out;
    // A separate read-only connection, so it sees what has been committed and not what the store
    // still keeps in memory. The result stays empty if the key is missing or the file cannot be
    // read.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &q, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(q) == SQLITE_ROW) out = sqlite3_column_int64(q, 0);
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare. The
        // connection is closed even after a failed open, as SQLite requires.
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return out;
}

TEST(StoreLocked, ChangesWaitForAForeignLockInOrderAndNoneIsLost) {
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.db";
    // The file gets its table and a known value before it is locked. The temporary store is closed
    // at the end of the statement.
    OpenSqlite(file)->SetInt(prefkeys::kCoin, 1);

    {
        // Freed while the game runs: the writer thread saves what waited, and later changes are
        // saved at once again.
        ForeignLock lock(file);
        log::Capture capture;
        auto store = OpenSqlite(file);
        for (int i = 1; i <= 3; ++i) store->SetInt(prefkeys::kCoin, 1000 * i);
        store->SetInt(prefkeys::kHighScorePS, 77);
        store->DeleteKey(prefkeys::kHighScorePS);
        // Reads answer from the newest change even while nothing can be saved.
        EXPECT_EQ(store->GetInt(prefkeys::kCoin), 3000);
        // Three writes of Coin, one write of the score and its deletion make five. Changes to the
        // same key are not merged while they wait.
        EXPECT_EQ(store->Waiting(), 5u);
        // Five changes are held up, yet the lock is reported once.
        EXPECT_EQ(ErrorCount(capture), 1) << Errors(capture);
        EXPECT_TRUE(capture.Contains(log::Level::Error, "locked")) << Errors(capture);
        EXPECT_EQ(IntOnDisk(file, "Coin"), 1);

        lock.Release();
        // Waits up to 1000 times 10 ms, about ten seconds, and stops as soon as the queue is
        // empty.
        for (int i = 0; i < 1000 && store->Waiting() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(store->Waiting(), 0u);
        EXPECT_EQ(IntOnDisk(file, "Coin"), 3000);
        // The write of the score and its deletion were replayed in order. The other way round, 77
        // would be left in the file.
        EXPECT_EQ(IntOnDisk(file, "highScorePS"), std::nullopt);
        store->SetInt(prefkeys::kCoin, 3100);
        // No waiting loop here: once the queue has drained, a change must be in the file when the
        // call returns.
        EXPECT_EQ(store->Waiting(), 0u);
        EXPECT_EQ(IntOnDisk(file, "Coin"), 3100);
        EXPECT_EQ(ErrorCount(capture), 1) << Errors(capture);
    }
    {
        // Freed only as the game quits: the final flush saves it all.
        ForeignLock lock(file);
        log::Capture capture;
        auto store = OpenSqlite(file);
        store->SetInt(prefkeys::kCoin, 4000);
        store->SetString(prefkeys::kPurchasedBalls, "11");
        lock.Release();
        // Destroying the store right after the release leaves its last flush to save both changes.
        // The reopened store below shows whether it did.
        store.reset();
        EXPECT_EQ(ErrorCount(capture), 1) << Errors(capture);
        auto reopened = OpenSqlite(file);
        EXPECT_EQ(reopened->GetInt(prefkeys::kCoin), 4000);
        EXPECT_EQ(reopened->GetString(prefkeys::kPurchasedBalls), "11");
    }
}

// ---- Opening the game's store -------------------------------------------------------------

// Files named like a moved-aside store, without their companions.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // A search limited to position 0 tests for the prefix, so prefs.db itself and unrelated
        // files are passed over.
        if (name.rfind("prefs.db.damaged-", 0) != 0) continue;
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) {
            continue;
        }
        out.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so sorting gives the callers a stable list.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes ownership so that it can close the store and open the folder again. The value must survive
// that, and the second open must log no error, or the damage would be found again at every launch.
void ExpectFreshWorkingStore(const fs::path& dataDir, std::unique_ptr<KeyValueStore> store) {
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    EXPECT_TRUE(store->All().empty());
    store->SetInt(prefkeys::kCoin, 31);
    store.reset();
    log::Capture capture;
    store = OpenPersistentStore(dataDir);
    EXPECT_EQ(ErrorCount(capture), 0) << Errors(capture);
    EXPECT_EQ(store->GetInt(prefkeys::kCoin), 31);
}

// make is given the path of a file that does not exist yet and leaves it there in its damaged
// state. It is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Damage {
    const char* name;
    void (*make)(const fs::path& file);
};

const Damage kDamages[] = {
    {"garbage",
     [](const fs::path& file) {
         std::string bytes;
         for (int i = 0; i < 300; ++i) bytes += "not a database \x01\x02\xff";
         WriteBytes(file, bytes);
         WriteBytes(file.string() + "-wal", "stale wal bytes");
     }},
    {"SQLite header then garbage",
     [](const fs::path& file) {
         // The length of 16 is given because the header ends in a zero byte, which a constructor
         // reading a C string would drop. What follows is no database, so the header alone must
         // not be enough to accept the file.
         std::string bytes("SQLite format 3\0", 16);
         for (int i = 0; i < 400; ++i) bytes += "junk\x07\xfe";
         WriteBytes(file, bytes);
         WriteBytes(file.string() + "-wal", std::string(5000, '\x33'));
     }},
    {"another program's database",
     [](const fs::path& file) {
         // A valid SQLite file, so nothing in it is corrupt; it just has no table of ours.
         RawSql(file, "CREATE TABLE scores(name, points); INSERT INTO scores VALUES('a', 1);");
     }},
    {"corrupt pages",
     [](const fs::path& file) {
         {
             // The inner block closes the store before its pages are overwritten below. 300 texts
             // of 200 characters are far more than one page holds, so the table spreads over
             // several.
             auto store = OpenSqlite(file);
             for (int i = 0; i < 300; ++i) {
                 store->SetString(Numbered("key", i), std::string(200, 'a'));
             }
         }
         // Opened for reading as well as writing, since writing alone would empty the file first.
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         const std::string junk(4096, '\x5a');
         f.seekp(4096);  // page 2, the prefs table's root
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
     }},
    {"prefs table missing",
     [](const fs::path& file) {
         OpenSqlite(file)->SetInt(prefkeys::kCoin, 10);
         RawSql(file, "DROP TABLE prefs");
     }},
};

class StoreOpenDamaged : public testing::TestWithParam<Damage> {};

TEST_P(StoreOpenDamaged, IsMovedAsideKeptAndReplacedByAnEmptyStore) {
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.db";
    GetParam().make(file);
    // Taken before the open, to prove afterwards that the moved file is the old one byte for byte.
    // The -wal is compared as well where there is one, since it may hold commits that the main
    // file lacks.
    const std::string oldBytes = ReadBytes(file);
    const bool hadWal = fs::exists(file.string() + "-wal");
    const std::string oldWal = hadWal ? ReadBytes(file.string() + "-wal") : "";
    ASSERT_FALSE(oldBytes.empty());

    log::Capture capture;
    auto store = OpenPersistentStore(dir.path());

    const auto aside = AsideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), oldBytes);
    if (hadWal) {
        EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), oldWal);
    }
    ASSERT_EQ(ErrorCount(capture), 1) << Errors(capture);
    // The space after the path matters: the name of the moved file starts with the same text, so
    // without it that name alone would satisfy the check.
    EXPECT_TRUE(capture.Contains(log::Level::Error, file.string() + " "));
    EXPECT_TRUE(capture.Contains(log::Level::Error, aside[0].string())) << Errors(capture);
    ExpectFreshWorkingStore(dir.path(), std::move(store));
}

INSTANTIATE_TEST_SUITE_P(Store, StoreOpenDamaged, testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             // Test names may not contain spaces or punctuation, so "corrupt
                             // pages" becomes "corruptpages".
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// ---- One bad entry in a good file ----------------------------------------------------------

// An entry of a file of ours whose value is of the wrong type for its kind, or whose kind is none
// of ours (as a one-byte flip makes it). Both as SQL literals. A file whose columns allow NULL (as
// one edited by hand may) lets NULLs in too.
struct BadEntry {
    const char* kind;
    const char* value;
};

// The whole numbers sit just outside what fits: 2147483648 is one above the largest 32-bit int and
// -2147483649 one below the smallest. A float is stored as its 32 bits in an integer, so -1 and
// 4294967296, which is 2 to the 32nd, are out of range, and even a real 1.5 is the wrong type.
const BadEntry kBadEntries[] = {
    {"'int'", "1.5"},    {"'int'", "'5'"},        {"'int'", "x'05'"},
    {"'int'", "NULL"},   {"'int'", "2147483648"}, {"'int'", "-2147483649"},
    {"'float'", "1.5"},  {"'float'", "'1.5'"},    {"'float'", "x'3fc00000'"},
    {"'float'", "NULL"}, {"'float'", "-1"},       {"'float'", "4294967296"},
    {"'text'", "5"},     {"'text'", "1.5"},       {"'text'", "x'31'"},
    {"'text'", "NULL"},  {"'double'", "5"},       {"'Int'", "5"},
    {"''", "5"},         {"'inu'", "5"},          {"NULL", "5"},
    {"x'696e74'", "5"},  // the word "int", but not as text
};

// One row of the table, on its own so a failed assertion ends only that row.
void ExpectOnlyTheBadEntryDropped(const BadEntry& bad) {
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.db";
    // Built by hand, because the columns kind and value have neither a type nor NOT NULL here.
    // Without a declared type SQLite stores each literal as it is, so '5' stays text and NULL is
    // accepted.
    RawSql(file,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind, value) WITHOUT ROWID;"
           "PRAGMA application_id=1381450073; PRAGMA user_version=1;"
           "INSERT INTO prefs VALUES('Coin', 'int', 1200), ('PurchasedBalls', 'text', '101'),"
           " ('gyroSensitivity', 'float', 1065353216);");
    RawSql(file, (std::string("INSERT INTO prefs VALUES('highScorePS', ") + bad.kind + ", " +
                  bad.value + ")")
                     .c_str());

    log::Capture capture;
    auto store = OpenPersistentStore(dir.path());
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    // One bad row must not condemn the file: it stays in place and the three good entries are read
    // from it.
    EXPECT_TRUE(AsideFiles(dir.path()).empty());
    EXPECT_EQ(store->GetInt(prefkeys::kCoin), 1200);
    EXPECT_EQ(store->GetString(prefkeys::kPurchasedBalls), "101");
    // The row holds 1065353216, the bits of 1.0f.
    EXPECT_EQ(store->GetFloat(prefkeys::kGyroSensitivity), 1.0f);
    EXPECT_FALSE(store->HasKey(prefkeys::kHighScorePS));
    EXPECT_EQ(store->All().size(), 3u);
    ASSERT_EQ(ErrorCount(capture), 1) << Errors(capture);
    // The line has to name the key, so that a reader of the log knows which value was lost.
    EXPECT_TRUE(capture.Contains(log::Level::Error, "\"highScorePS\"")) << Errors(capture);

    // The next write of the key replaces the bad row for good.
    store->SetInt(prefkeys::kHighScorePS, 900);
    store.reset();
    // Drops the complaint about the bad row, so the count below covers only the second open.
    capture.Clear();
    EXPECT_EQ(OpenPersistentStore(dir.path())->GetInt(prefkeys::kHighScorePS), 900);
    EXPECT_EQ(ErrorCount(capture), 0) << Errors(capture);
}

TEST(StoreOpenBadEntry, OnlyThatEntryIsDroppedWithALineNamingItsKey) {
    for (const BadEntry& bad : kBadEntries) {
        SCOPED_TRACE(std::string(bad.kind) + " holding " + bad.value);
        ExpectOnlyTheBadEntryDropped(bad);
    }
}

// ---- Moving a damaged file aside, killed at every step ------------------------------------

int g_killAtStep = 0;
// Counts down at each call and kills the process when it reaches zero, so with 2 the second call
// is the last. SIGKILL cannot be caught, which means that no destructor or exit handler can tidy
// up, just as in a real crash.
void KillAtStep() {
    if (--g_killAtStep == 0) raise(SIGKILL);
}

// A damaged file whose -wal holds its latest commits: the main file alone reads "Coin" 10, the
// file with its -wal reads 20 (and a schema version no build wrote).
void DamagedWithCommitsInItsWal(const fs::path& file) {
    // This store is closed at once, which leaves the 10 in the main file before the commits below
    // go to the -wal.
    OpenSqlite(file)->SetInt(prefkeys::kCoin, 10);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Closing the last connection would normally copy the -wal into the main file and delete it.
    // Switching that off is what keeps the 20 in the -wal alone.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; UPDATE prefs SET value = 20 WHERE key = 'Coin';"
                     "PRAGMA user_version = 0;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));
}

// What "Coin" reads in a copy of `aside` with its companions, as SQLite replays them.
int CoinInCopy(const fs::path& aside, const fs::path& scratch) {
    fs::create_directories(scratch);
    const fs::path copy = scratch / "copy.db";
    // Works on a copy because SQLite changes the files when it recovers them, and the moved
    // originals must stay as they are. The copied -wal has to carry the name of the copied
    // database to be found. The -shm is left out, as SQLite rebuilds it from the -wal.
    for (const char* c : {"", "-wal"}) {
        if (fs::exists(aside.string() + c)) fs::copy_file(aside.string() + c, copy.string() + c);
    }
    sqlite3* db = nullptr;
    // Stays -1 if the copy cannot be opened or has no such row, which matches neither 10 nor 20.
    int coin = -1;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Coin'", -1, &q, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW) {
            coin = sqlite3_column_int(q, 0);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return coin;
}

TEST(StoreOpen, AKillAtAnyStepOfTheMoveAsideLosesNoCommit) {
    for (int killAt = 1; killAt <= 4; ++killAt) {
        SCOPED_TRACE(Numbered("killed after step ", killAt));
        TempFolder dir;
        const fs::path file = dir.path() / "prefs.db";
        DamagedWithCommitsInItsWal(file);
        // The note, then each rename.
        const int steps =
            2 + fs::exists(file.string() + "-wal") + fs::exists(file.string() + "-shm");
        // Two steps are certain, the note and the main file, and each companion adds one, as the
        // bools count 0 or 1. With a -wal and no -shm there are three, so the fourth round has
        // nothing to interrupt.
        if (killAt > steps) continue;

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killAtStep = killAt;
            // The callback runs after each step, so the child dies with exactly killAt steps done.
            // Reaching the _exit means that fewer were made than counted, and the parent's check
            // for a signal fails.
            MoveAside(file, DamagedAsideName(file), KillAtStep);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

        // The next launch.
        log::Capture capture;
        auto store = OpenPersistentStore(dir.path());
        const auto aside = AsideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        // 20 means that the main file and its -wal ended up under matching names. A main file
        // parted from its -wal would read 10, the loss this test is about.
        EXPECT_EQ(CoinInCopy(aside[0], dir.path() / "scratch"), 20);
        // The note is gone only once all is moved: the next launch finishes it and says so.
        EXPECT_EQ(ErrorCount(capture), 1) << Errors(capture);
        EXPECT_TRUE(capture.Contains(log::Level::Error, aside[0].string())) << Errors(capture);
        EXPECT_FALSE(fs::exists(file.string() + ".moving-aside"));
        ExpectFreshWorkingStore(dir.path(), std::move(store));
    }
}

// ---- One game per data folder -------------------------------------------------------------

TEST(StoreOpen, ASecondGameOnTheFolderIsRefusedAndTouchesNothing) {
    TempFolder dir;
    GameStore first = OpenGameStore(dir.path());
    ASSERT_NE(first.store, nullptr);
    // The first game keeps the folder until its store is given up below, so the two attempts in
    // between meet a live owner.
    first.store->SetInt(prefkeys::kCoin, 3000);

    {
        log::Capture capture;
        GameStore second = OpenGameStore(dir.path());
        EXPECT_EQ(second.store, nullptr);
        // The refusal has to name the folder and the option for choosing another, so that the
        // player can act on it.
        EXPECT_NE(second.refusal.find(dir.path().string()), std::string::npos) << second.refusal;
        EXPECT_NE(second.refusal.find("--data-dir"), std::string::npos) << second.refusal;
        // The game says so and stops before it has read or written anything.
        std::istringstream in("pref set Coin int 2000\n");
        std::ostringstream out, err;
        EXPECT_EQ(RunGame({"--headless", "--data-dir", dir.path().string(), "--script", "-"},
                          {in, out, err, false}),
                  2);
        EXPECT_NE(err.str().find("in use"), std::string::npos) << err.str();
    }
    // The refused attempts must not have disturbed the owner, which can still save.
    first.store->SetInt(prefkeys::kCoin, 4000);
    first.store.reset();
    EXPECT_EQ(OpenPersistentStore(dir.path())->GetInt(prefkeys::kCoin), 4000);
}

TEST(StoreOpen, AGameKilledWithTheFolderLetsTheNextOneIn) {
    TempFolder dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        GameStore game = OpenGameStore(dir.path());
        if (!game.store) _exit(2);
        // Saved before the byte is sent, so the parent can rely on the 1000 being in the file when
        // it kills the child.
        game.store->SetInt(prefkeys::kCoin, 1000);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        // Holds the folder until the kill. The process must not end by itself, or the folder would
        // be given up in the orderly way.
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    GameStore refused = OpenGameStore(dir.path());
    EXPECT_EQ(refused.store, nullptr);
    // The child's process id is expected in the refusal, so it tells who has the folder and not
    // just that it is taken.
    EXPECT_NE(refused.refusal.find(Numbered("process ", child)), std::string::npos)
        << refused.refusal;

    kill(child, SIGKILL);
    int status = 0;
    // kill returns before the process is gone, so waiting here makes sure that its hold on the
    // folder has ended before the next open.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    GameStore next = OpenGameStore(dir.path());
    ASSERT_NE(next.store, nullptr) << next.refusal;
    EXPECT_EQ(next.store->GetInt(prefkeys::kCoin), 1000);
}

// ---- Permissions are not damage -----------------------------------------------------------

// Opens the folder in a child process that the files' mode applies to and reports what it
// found: "<store kind> <Coin> <error lines>", the lines, and what a write then reads. Root reads
// and writes anything, so as root the child becomes nobody and the modes are given to everyone
// but the owner (root, who keeps its own).
std::string OpenAsAnotherUser(const fs::path& dir, const std::vector<fs::path>& files, mode_t mode,
                              mode_t dirMode) {
    const bool root = geteuid() == 0;
    // As root, the owner's three bits of the wanted mode are given to group and others, while the
    // owner keeps its own. For 0444 and an owner mode of 0600 that is 0600 | 040 | 04 = 0644. Any
    // other user gets the mode unchanged.
    auto applied = [&](mode_t m, mode_t owner) {
        const mode_t others = (m >> 6) & 7;
        return static_cast<fs::perms>(root ? owner | others << 3 | others : m);
    };
    for (const fs::path& f : files) fs::permissions(f, applied(mode, 0600));
    fs::permissions(dir, applied(dirMode, 0700));
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string report = "unreachable";
        // The group goes first, because a process that has given up root may no longer change it.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // A folder above this one may be closed to the new user. The report then stays
        // "unreachable" and the test is skipped instead of blaming the store.
        if (access(dir.c_str(), X_OK) == 0) {
            log::Capture capture;
            GameStore game = OpenGameStore(dir);
            auto board = LocalLeaderboard::Open(dir);
            if (!game.store) _exit(4);
            // The coins are read with a default of -1, so a file that could not be read shows as
            // -1 and not as an honest 0.
            report = std::string(dynamic_cast<MemoryStore*>(game.store.get()) ? "memory" : "file") +
                     " " + std::to_string(game.store->GetInt(prefkeys::kCoin, -1)) + " " +
                     std::to_string(ErrorCount(capture)) + "\n" + Errors(capture);
            game.store->SetInt(prefkeys::kCoin, 5);
            report += "after write " + std::to_string(game.store->GetInt(prefkeys::kCoin)) + "\n";
            report += "runs " + std::to_string(board->Read("board").runs.size()) + "\n";
        }
        [[maybe_unused]] const auto n = write(out[1], report.data(), report.size());
        _exit(0);
    }
    // Without this the reading loop would not see the end of the pipe, since the parent itself
    // would still hold a write end.
    close(out[1]);
    std::string report;
    char buf[512];
    // Reads everything before waiting for the child, so a long report cannot fill the pipe and
    // block both sides.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        report.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    // Gives the owner full access again, so the test can compare the files and the folder can be
    // cleared away.
    fs::permissions(dir, fs::perms::owner_all);
    for (const fs::path& f : files) {
        fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    }
    return report;
}

TEST(StoreOpen, AFileThisUserMayNotWriteOrReadIsLeftAloneAndNotCalledDamaged) {
    struct Row {
        const char* name;
        mode_t mode, dirMode;
        // The store's kind, the coins the game reads and how many error lines: one for each file
        // that cannot be used.
        std::string expected;
        int runs;  // on the leaderboard, as this run reads it
    };
    // Whatever can be read is still used: the read-only file yields its 1200 coins, the unreadable
    // one only the default. In the last row the files are writable and the folder is not, yet the
    // store must fall back to memory all the same.
    const Row rows[] = {
        {"read-only", 0444, 0777, "memory 1200 2", 1},
        {"unreadable", 0000, 0777, "memory -1 2", 0},
        {"in a read-only folder", 0666, 0555, "memory 1200 2", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        const fs::path file = dir.path() / "prefs.db";
        const fs::path board = dir.path() / LocalLeaderboard::kFileName;
        OpenSqlite(file)->SetInt(prefkeys::kCoin, 1200);
        {
            // Keeps what is logged while the leaderboard is prepared out of the test's output.
            log::Capture quiet;
            std::string error;
            EXPECT_TRUE(LocalLeaderboard::Open(dir.path())->Report("board", "ada", 420, 1, error))
                << error;
        }
        // Both files are read before the modes change, as the reference for the check that nothing
        // was written to them.
        const std::string bytes = ReadBytes(file), boardBytes = ReadBytes(board);
        const std::string report =
            OpenAsAnotherUser(dir.path(), {file, board}, row.mode, row.dirMode);
        if (report == "unreachable") GTEST_SKIP() << "the test folder is closed to other users";
        // The first line of the report is the summary; the captured lines and the later results
        // follow it.
        EXPECT_EQ(report.substr(0, report.find('\n')), row.expected) << report;
        EXPECT_NE(report.find("in memory"), std::string::npos) << report;
        // The store in memory has to take changes for the rest of the run, though none of them
        // reach the file.
        EXPECT_NE(report.find("after write 5"), std::string::npos) << report;
        EXPECT_NE(report.find(Numbered("runs ", row.runs) + "\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("damaged"), std::string::npos) << report;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
        }
        // Compared inside EXPECT_TRUE, so a failure does not print two binary files.
        EXPECT_TRUE(ReadBytes(file) == bytes);
        EXPECT_TRUE(ReadBytes(board) == boardBytes);
    }
}

// ---- Where the data lives -----------------------------------------------------------------

class EnvGuard {
public:
    // Copies the value, because the pointer from getenv may not survive a later setenv. An empty
    // saved_ records that the variable was not set, which the destructor restores by unsetting it.
    // The name is kept as a pointer and must outlive the guard.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvGuard() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    // Null removes the variable, while "" sets it to an empty text. The data folder test needs
    // both.
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(StoreDataDir, FollowsXdgDataHomeThenHome) {
    struct Row {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // Only an absolute XDG_DATA_HOME counts. Empty, unset and relative values all lead to
    // .local/share under HOME, and with neither variable the result is an empty path.
    const Row rows[] = {
        {"/data/xdg", "/home/p", "/data/xdg/rollway"},
        {"", "/home/p", "/home/p/.local/share/rollway"},
        {nullptr, "/home/p", "/home/p/.local/share/rollway"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/rollway"},
        {nullptr, nullptr, ""},
    };
    // Both guards live past the loop, so the real values come back even if a check fails.
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (row.xdg ? row.xdg : "(unset)") +
                     " HOME=" + (row.home ? row.home : "(unset)"));
        xdg.Set(row.xdg);
        home.Set(row.home);
        EXPECT_EQ(DefaultDataDir(), fs::path(row.expected));
    }
}

TEST(StoreDataDir, NoHomeGivesAMemoryStoreNotAFileInTheWorkingFolder) {
    log::Capture capture;
    // The empty path is what DefaultDataDir gives when there is no home. Joined with a file name
    // it would mean the working folder, so it has to be caught, with one error line, and answered
    // with a store in memory.
    auto store = OpenPersistentStore(fs::path());
    EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
    EXPECT_EQ(ErrorCount(capture), 1) << Errors(capture);
}

}  // namespace
}  // namespace rw
