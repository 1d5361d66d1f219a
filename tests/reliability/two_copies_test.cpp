// Two running copies of the game on one preference file, as two processes:
// a second copy must never overwrite what the first saved, lower a record
// or lose a total. One copy owns the file; the other plays from memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"
#include "progress/stored_keys.h"
#include "support/temp_dir.h"

namespace reliability {
namespace {

namespace K = Pillarleap::Keys;

// What one copy saw at its end, sent back to the test through a pipe.
struct CopyReport {
    bool saving;
    int problems;
    int highScore;
    int totalPowerups;
    float tokens;
};

bool readAll(int fd, void* data, std::size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One copy of the game, writing its keys the way the game's components do:
// a pickup adds to the stored tokens, every game over stores the running
// powerup total and a best score that beats the one read at the start.
// It opens the store, says so, waits for the word to play, plays `runs`
// runs scoring `score` each, reports, and waits for the word to quit.
[[noreturn]] void runCopy(const std::string& path, int score, int runs, int reportFd, int goFd) {
    core::Log log;
    log.setSink({});
    auto store = core::SqlitePrefStore::open(path, log);
    char word = 0;
    if (write(reportFd, "o", 1) != 1 || read(goFd, &word, 1) != 1) _exit(2);
    const int best = store->getInt(K::highScore("Game"), 0);
    int total = store->getInt(K::TotalPowerups, 0);
    for (int run = 0; run < runs; ++run) {
        for (int pickup = 0; pickup < 4; ++pickup) store->setFloat(K::Tokens, store->getFloat(K::Tokens, 0) + 1);
        store->setInt(K::TotalPowerups, ++total);
        if (score > best) store->setInt(K::highScore("Game"), score);
        usleep(1000);
    }
    int problems = 0;
    for (const core::LogLine& line : log.lines()) problems += line.level != core::LogLevel::Info;
    const CopyReport report{store->saving(), problems, store->getInt(K::highScore("Game"), 0),
                            store->getInt(K::TotalPowerups, 0), store->getFloat(K::Tokens, 0)};
    if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) _exit(3);
    if (read(goFd, &word, 1) != 1) _exit(4);
    store.reset();
    _exit(0);
}

TEST(TwoCopies, OneOwnsTheStoreAndNothingSavedIsLoweredOrLost) {
    testing_support::TempDir folder;
    const std::string path = folder.file("prefs.sqlite3");
    core::Log log;
    log.setSink({});
    {
        auto seed = core::SqlitePrefStore::open(path, log);
        seed->setInt(K::highScore("Game"), 100);
        seed->setInt(K::TotalPowerups, 60);
        seed->setFloat(K::Tokens, 300);
    }
    // The first copy scores below the record and plays long; the second
    // beats the record and plays short, so its totals are the smaller ones.
    const struct {
        int score, runs;
    } copies[] = {{50, 40}, {150, 10}};
    pid_t children[2];
    int reports[2], gos[2];
    for (int i = 0; i < 2; ++i) {
        int report[2], go[2];
        ASSERT_EQ(pipe(report), 0) << std::strerror(errno);
        ASSERT_EQ(pipe(go), 0) << std::strerror(errno);
        children[i] = fork();
        ASSERT_NE(children[i], -1) << std::strerror(errno);
        if (children[i] == 0) {
            close(report[0]);
            close(go[1]);
            for (int j = 0; j < i; ++j) close(reports[j]), close(gos[j]);
            runCopy(path, copies[i].score, copies[i].runs, report[1], go[0]);
        }
        close(report[1]);
        close(go[0]);
        reports[i] = report[0];
        gos[i] = go[1];
        char opened = 0;
        ASSERT_TRUE(readAll(reports[i], &opened, 1)) << "copy " << i << " did not open its store";
    }
    // Both have their store open: now both play at once.
    for (int go : gos) ASSERT_EQ(write(go, "g", 1), 1);
    CopyReport seen[2]{};
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(readAll(reports[i], &seen[i], sizeof seen[i])) << "copy " << i;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(write(gos[i], "q", 1), 1);
        int status = 0;
        waitpid(children[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << i << ": status " << status;
        close(reports[i]);
        close(gos[i]);
    }

    EXPECT_TRUE(seen[0].saving) << "the first copy owns the store";
    EXPECT_EQ(seen[0].problems, 0);
    EXPECT_FALSE(seen[1].saving) << "the second copy must play from memory";
    EXPECT_EQ(seen[1].problems, 1) << "the second copy says so, once";

    auto stored = core::SqlitePrefStore::open(path, log);
    EXPECT_EQ(stored->getInt(K::highScore("Game"), -1), 100) << "the saved record";
    EXPECT_EQ(stored->getInt(K::TotalPowerups, -1), 60 + copies[0].runs);
    EXPECT_EQ(stored->getFloat(K::Tokens, -1), 300.0f + 4 * copies[0].runs);
    EXPECT_EQ(seen[0].totalPowerups, 60 + copies[0].runs);
    EXPECT_EQ(seen[1].totalPowerups, 60 + copies[1].runs) << "the second copy plays on with the saved values";
    EXPECT_EQ(seen[1].highScore, 150);
}

}  // namespace
}  // namespace reliability
