// The file side of SqlitePrefStore: what lands on disk and when, surviving a
// kill, and playing on over bad files, unwritable places and a locked file.
#include "core/prefs/sqlite_pref_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "prefs_test_support.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Drives SqlitePrefStore against real files in a scratch folder and judges it from outside:
// through a second SQLite connection, the files left in the folder and the warnings in a quiet
// log. The shared fixture holds folder, path and log, and a test may change the path or spoil the
// file before calling open(). Tables of bad files, unreachable places and blocked companion files
// feed the parameterized tests, and one test forks a writer process and kills it. Closing a store
// before the next step matters in many places, since SQLite folds in and removes its WAL when the
// last connection closes.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the bytes are flushed and the file closed by the time the function
// returns.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A second, plain SQLite connection, to look at the file behind the store's back.
class RawDb {
public:
    // Opening a missing path lets SQLite create the database, which the makers of foreign files
    // below rely on.
    explicit RawDb(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs `sql`; returns "" on success, else SQLite's message.
    std::string exec(const std::string& sql) {
        char* error = nullptr;
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        // The message belongs to SQLite, so it is copied before being freed. Freeing null, as
        // after a success, does nothing.
        std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        return message;
    }

    // The first column of the first row as text, or nullopt when there is no row or an error.
    std::optional<std::string> query(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // The text pointer lives only until the statement is finalized, so it is copied into
            // the result first. An SQL NULL becomes an empty string, which keeps it apart from the
            // nullopt of no row.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out = text != nullptr ? text : "";
        }
        // After a failed prepare the statement is still null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class SqlitePrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()) << "cannot make a scratch folder"; }

    std::unique_ptr<SqlitePrefStore> open(SqlitePrefStore::Options options = {}) {
        return SqlitePrefStore::open(path.string(), log, std::move(options));
    }

    // Files in the scratch folder that a bad store was moved to (without their -wal/-shm companions).
    std::vector<fs::path> brokenFiles() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".broken-") == std::string::npos) continue;
            // A moved store's companion files carry the same mark in their names, and counting
            // them would make one bad store look like several.
            if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
            out.push_back(entry.path());
        }
        return out;
    }

    // Declared before path, whose initializer uses it.
    testing::TempDir dir;
    fs::path path = dir.path() / "prefs.sqlite3";
    testing::QuietLog log;
};

TEST_F(SqlitePrefStoreTest, WritesReachTheFileAtOnceInOurFormat) {
    auto store = open();
    store->setInt("CurrentPlayer", 4);
    store->setFloat("Tokens", 0.7f);
    EXPECT_TRUE(store->saving());

    // The store is still open here, so the raw connection sees only what has already been
    // committed, not what a close might flush.
    RawDb raw(path);
    // WAL mode is recorded in the database file, so a connection that never asked for it reports
    // it as well.
    EXPECT_EQ(raw.query("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.query("PRAGMA user_version"), std::to_string(SqlitePrefStore::schemaVersion));
    EXPECT_EQ(raw.query("PRAGMA application_id"), std::to_string(SqlitePrefStore::applicationId));
    EXPECT_EQ(raw.query("SELECT type || ':' || value FROM prefs WHERE key = 'CurrentPlayer'"), "int:4");
    EXPECT_EQ(raw.query("SELECT type FROM prefs WHERE key = 'Tokens'"), "float");
    EXPECT_THAT(log.problems(), IsEmpty());
}

// Waits (up to 20 s) until the store has finished `count` folds of its log.
bool waitForFolds(const SqlitePrefStore& store, std::uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (store.checkpointsDone() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return store.checkpointsDone() >= count;
}

// The values the database file itself holds, its log left unread.
std::optional<std::string> queryWithoutTheLog(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    const std::string uri = "file:" + path.string() + "?immutable=1";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        out = text != nullptr ? text : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// A session's first writes (a first start makes the file and stores its
// switches) are folded into the file on the store's thread once they have
// settled, while the store stays open: its close has nothing left to flush.
TEST_F(SqlitePrefStoreTest, TheFirstWritesAreFoldedInOnceTheySettle) {
    auto store = open();
    store->setFloat("MusicVolume", 1.0f);
    store->setFloat("SoundVolume", 0.5f);
    ASSERT_TRUE(waitForFolds(*store, 1)) << "the first writes were never folded in";
    EXPECT_EQ(queryWithoutTheLog(path, "SELECT count(*) FROM prefs"), "2");
    EXPECT_EQ(queryWithoutTheLog(path, "SELECT value FROM prefs WHERE key = 'SoundVolume'"),
              std::to_string(std::bit_cast<std::uint32_t>(0.5f)));
    EXPECT_TRUE(store->saving());
    EXPECT_THAT(log.problems(), IsEmpty());
}

// The log is folded back into the file on the store's own thread, never in a
// write: a long session's writes pile up past the checkpoint size, the fold
// happens behind them, and every value is there for the next session.
TEST_F(SqlitePrefStoreTest, TheLogIsFoldedInBehindTheWritesAndNothingIsLost) {
    std::vector<int> last(500, -1);
    {
        auto store = open();
        // The first write is folded in on its own once it settles.
        store->setInt("Key0", -1);
        ASSERT_TRUE(waitForFolds(*store, 1));
        int written = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Writes until the next fold has finished (each commit adds a page or two to the log).
        while (store->checkpointsDone() == 1 && std::chrono::steady_clock::now() < deadline) {
            store->setInt("Key" + std::to_string(written % 500), written);
            last[static_cast<std::size_t>(written % 500)] = written;
            ++written;
        }
        ASSERT_GT(store->checkpointsDone(), 1u) << "no fold finished after " << written << " writes";
        EXPECT_GE(written, 500) << "the fold came before the log reached its size";
        store->setFloat("Last", 0.25f);
    }
    auto again = open();
    EXPECT_EQ(again->getFloat("Last", 0), 0.25f);
    for (std::size_t k = 0; k < last.size(); ++k)
        ASSERT_EQ(again->getInt("Key" + std::to_string(k), -1), last[k]) << "Key" << k;
    EXPECT_THAT(log.problems(), IsEmpty());
}

// The game sets its switches on every start: a value already stored costs no
// transaction (the WAL stays empty), while any real change, a float's sign
// of zero included, is written as before.
TEST_F(SqlitePrefStoreTest, SettingTheStoredValueAgainWritesNothing) {
    {
        // This store closes at the end of the block, which empties the log, so bytes found later
        // come from the second store.
        auto store = open();
        store->setFloat("SoundVolume", 0.0f);
        store->setInt("CurrentPlayer", 2);
    }
    const fs::path wal = path.string() + "-wal";
    auto store = open();
    auto walBytes = [&] {
        std::error_code ec;
        const auto size = fs::file_size(wal, ec);
        // A missing WAL file counts as empty, since SQLite may not have created one yet.
        return ec ? 0 : size;
    };
    store->setFloat("SoundVolume", 0.0f);
    store->setInt("CurrentPlayer", 2);
    EXPECT_EQ(walBytes(), 0u) << "nothing changed, nothing written";

    struct Case {
        const char* what;
        std::function<void()> set;
        const char* key;
        const char* stored;
    } cases[] = {
        {"minus zero for zero", [&] { store->setFloat("SoundVolume", -0.0f); }, "SoundVolume", "float:2147483648"},
        {"an int for a float", [&] { store->setInt("SoundVolume", 0); }, "SoundVolume", "int:0"},
        {"another int", [&] { store->setInt("CurrentPlayer", 3); }, "CurrentPlayer", "int:3"},
    };
    // The cases run in order on one store and build on each other: the int case finds the minus
    // zero left by the first. A float is stored as the integer value of its bits, so -0.0f, with
    // only the sign bit set, reads 2147483648.
    for (const Case& c : cases) {
        c.set();
        RawDb raw(path);
        EXPECT_EQ(raw.query(std::string("SELECT type || ':' || value FROM prefs WHERE key = '") + c.key + "'"), c.stored)
            << c.what;
    }
    // The raw connections closed in the loop did not remove the WAL, because the store still holds
    // the database open.
    EXPECT_GT(walBytes(), 0u);
    EXPECT_THAT(log.problems(), IsEmpty());
}

TEST_F(SqlitePrefStoreTest, CreatesMissingFolders) {
    path = dir.path() / "a" / "b" / "c" / "prefs.sqlite3";
    // The temporary store closes at the end of this statement, so the next line reads the value
    // through a new one.
    open()->setInt("k", 11);
    EXPECT_EQ(open()->getInt("k", -1), 11);
    EXPECT_THAT(log.problems(), IsEmpty());
}

// The writer: opens the store, goes on from the stored counter and reports
// each value whose set call returned, until it is killed.
[[noreturn]] void runWriter(const std::string& path, int reportFd) {
    Log log;
    log.setSink({});
    auto store = SqlitePrefStore::open(path, log);
    // _exit ends the forked child without running destructors or exit handlers, so it does not go
    // through the test program's own shutdown.
    if (!store->saving()) _exit(2);
    // Going on from the stored counter keeps the numbers rising from round to round, so values
    // left by earlier rounds cannot hide a loss.
    for (int value = store->getInt("counter", 0) + 1;; ++value) {
        store->setInt("counter", value);
        // The report follows the return of setInt, so a reported value is one the store had
        // promised to keep. At most one value can be stored but not yet reported.
        if (write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(3);
    }
}

TEST_F(SqlitePrefStoreTest, AValueWhoseSetReturnedSurvivesSigkill) {
    // The fixed seed asks for the same run of delays each time, though the exact point of each
    // kill still depends on scheduling.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(5, 40);
    int lastReported = 0;
    // Each kill costs a fork, a store open and a wait of 5-40 ms: forty stay well under a few seconds.
    constexpr int kills = 40;
    for (int round = 0; round < kills; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << std::strerror(errno);
        const pid_t child = fork();
        ASSERT_NE(child, -1) << std::strerror(errno);
        if (child == 0) {
            close(fds[0]);
            // Never returns, so the child does not go on into the parent's half of the loop.
            runWriter(path.string(), fds[1]);
        }
        // The parent must drop its copy of the write end; otherwise the pipe would never report
        // its end and the last drain would block forever.
        close(fds[1]);

        // Wait until the writer is in its loop, then kill it at a random
        // moment, reading reports meanwhile so that a full pipe never holds it still.
        std::string reports;
        char buffer[4096];
        // Appends what one read delivers and returns false at the end of the pipe or on an error.
        auto readReports = [&] {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) reports.append(buffer, static_cast<std::size_t>(n));
            return n > 0;
        };
        // Blocks until one whole int has arrived, or stops when the writer exits without
        // reporting.
        while (reports.size() < sizeof(int) && readReports()) {
        }
        const bool started = reports.size() >= sizeof(int);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(random));
        while (started && std::chrono::steady_clock::now() < killAt) {
            pollfd ready{fds[0], POLLIN, 0};
            // The wait is at most a millisecond, so the kill time is checked again even when no
            // report comes.
            if (poll(&ready, 1, 1) > 0) readReports();
        }
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it is gone, along with its locks on the file, before
        // the parent opens the store.
        waitpid(child, &status, 0);
        // Reports written just before the kill are still in the pipe, and leaving them unread
        // would make lastReported too old.
        while (readReports()) {
        }
        close(fds[0]);
        ASSERT_TRUE(started) << "the writer never reported a write; exit status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;

        const std::size_t count = reports.size() / sizeof(int);
        // Takes the last whole int: with 40 bytes the count is 10 and the copy starts at byte 36.
        // memcpy avoids reading an int through a char buffer.
        std::memcpy(&lastReported, reports.data() + (count - 1) * sizeof(int), sizeof(int));

        // Closed at the end of the round, so no SQLite connection is open in the parent when it
        // forks again.
        auto store = open();
        const int stored = store->getInt("counter", 0);
        // With 57 as the last report, the file may hold 57, or 58 if the kill fell between the
        // commit and the report. Less than 57 means a returned write was lost.
        EXPECT_GE(stored, lastReported) << "round " << round << ": a returned write was lost";
        EXPECT_LE(stored, lastReported + 1) << "round " << round << ": only one write can be unreported";
        EXPECT_THAT(log.problems(), IsEmpty()) << "round " << round;
    }
}

// A way to spoil the store's path. make must leave the file in place before the store is opened,
// and name becomes the test's suffix.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// The store closes on return, so its rows are in the main file, where the makers below can cut or
// alter them.
void makeStoreWithKeys(const fs::path& path, int keys) {
    Log log;
    log.setSink({});
    auto store = SqlitePrefStore::open(path.string(), log);
    for (int i = 0; i < keys; ++i) store->setInt("key number " + std::to_string(i), i);
}

const BadFile badFiles[] = {
    {"Garbage",
     [](const fs::path& path) {
         std::string bytes(5000, '\0');
         // The fixed seed produces the same garbage on every run.
         std::mt19937 random(7);
         for (char& c : bytes) c = static_cast<char>(random());
         writeFile(path, bytes);
     }},
    {"Text", [](const fs::path& path) { writeFile(path, "CurrentPlayer=3\nTokens=12\n"); }},
    {"TruncatedStore",
     [](const fs::path& path) {
         makeStoreWithKeys(path, 400);
         // The header stays whole but half of the data behind it is gone.
         fs::resize_file(path, fs::file_size(path) / 2);
     }},
    {"StoreCutInsideItsHeader",
     [](const fs::path& path) {
         makeStoreWithKeys(path, 3);
         // An SQLite header is 100 bytes long, so 60 leaves not even that complete.
         fs::resize_file(path, 60);
     }},
    {"AnotherProgramsDatabase",
     [](const fs::path& path) {
         RawDb raw(path);
         raw.exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 1);");
     }},
    {"AnotherProgramsTableNamedPrefs",
     [](const fs::path& path) {
         RawDb raw(path);
         // The table name is the store's own and a user_version is set, but application_id is not.
         raw.exec("CREATE TABLE prefs (key TEXT PRIMARY KEY, type TEXT, value INTEGER); PRAGMA user_version = 1;");
     }},
    {"AnotherProgramsDatabaseWithItsWal",
     [](const fs::path& path) {
         // Copied while the other program is running, so its data sits in the WAL only.
         const fs::path original = path.string() + ".original";
         RawDb raw(original);
         raw.exec("PRAGMA journal_mode = WAL; CREATE TABLE scores (name TEXT); INSERT INTO scores VALUES ('x');");
         // Both files are copied while the raw connection is open, because closing it would fold
         // the WAL into the original and delete it. The original's name lacks the broken mark, so
         // brokenFiles() skips it.
         fs::copy_file(original, path);
         fs::copy_file(original.string() + "-wal", path.string() + "-wal");
     }},
    {"NewerSchemaVersion",
     [](const fs::path& path) {
         makeStoreWithKeys(path, 3);
         RawDb(path).exec("PRAGMA user_version = 2;");
     }},
    {"OurIdWithoutOurTable",
     [](const fs::path& path) {
         makeStoreWithKeys(path, 3);
         // Dropping the table leaves application_id and user_version untouched, so those two alone
         // do not show that the file is unusable.
         RawDb(path).exec("DROP TABLE prefs; CREATE TABLE other (x);");
     }},
};

class SqlitePrefStoreBadFile : public SqlitePrefStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SqlitePrefStoreBadFile, IsMovedAsideWithOneWarningAndAFreshStoreWorks) {
    GetParam().make(path);
    // Read before the open, to compare with the file that was moved aside.
    const std::string original = readFile(path);
    log.clear();

    auto store = open();
    const std::vector<fs::path> broken = brokenFiles();
    ASSERT_THAT(broken, SizeIs(1));
    EXPECT_THAT(broken[0].filename().string(), ::testing::MatchesRegex(R"(prefs\.sqlite3\.broken-[0-9]{8}-[0-9]{6})"));
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
    EXPECT_TRUE(readFile(broken[0]) == original) << "the old file must be kept as it was";
    // One matcher in the list means exactly one problem line, which has to name both the old path
    // and the new one.
    EXPECT_THAT(log.problems(),
                ElementsAre(AllOf(HasSubstr(path.string()), HasSubstr("moved it to " + broken[0].string()))));

    EXPECT_TRUE(store->saving());
    // Several of the spoiled files held this key, and none of their contents may be carried over
    // into the fresh store.
    EXPECT_FALSE(store->hasKey("key number 1"));
    store->setInt("CurrentPlayer", 2);
    store->setFloat("Tokens", 3.5f);
    // Closed before open() runs; assigning directly would have both stores on the file at once.
    store.reset();

    store = open();
    EXPECT_EQ(store->getInt("CurrentPlayer", -1), 2);
    EXPECT_EQ(store->getFloat("Tokens", -1.0f), 3.5f);
    EXPECT_THAT(log.problems(), SizeIs(1)) << "reopening the fresh store must not complain";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqlitePrefStoreBadFile, ::testing::ValuesIn(badFiles),
                         [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

TEST_F(SqlitePrefStoreTest, ABrokenNameAlreadyTakenGetsACounter) {
    // The clock is the store's own, so the taken name is the one it will try.
    const std::time_t at = 1700000000;
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path taken = path.string() + ".broken-" + stamp;
    writeFile(taken, "older broken file");
    writeFile(path, "not a database, and long enough to be read as one, surely, more than the header");

    SqlitePrefStore::Options options;
    options.clock = [at] { return at; };
    open(options);
    EXPECT_THAT(brokenFiles(), ::testing::UnorderedElementsAre(taken, taken.string() + "-1"));
    EXPECT_EQ(readFile(taken), "older broken file");
}

struct UnwritablePlace {
    const char* name;
    // Prepares the scratch folder and gives the store's path in it.
    std::function<fs::path(const fs::path& dir)> make;
};

const UnwritablePlace unwritablePlaces[] = {
    {"FolderUnderARegularFile",
     [](const fs::path& dir) {
         // A regular file cannot have children, so creating the folder below it fails, even for
         // root.
         writeFile(dir / "file", "a file where a folder should be");
         return dir / "file" / "sub" / "prefs.sqlite3";
     }},
    {"PathIsAFolder",
     [](const fs::path& dir) {
         // The inner folder keeps the one at the store's path from being empty, so it cannot
         // simply be removed to make room.
         fs::create_directories(dir / "prefs.sqlite3" / "inside");
         return dir / "prefs.sqlite3";
     }},
    {"UnderProc", [](const fs::path&) { return fs::path("/proc/self/pillarleap/prefs.sqlite3"); }},
    {"NoPathAtAll", [](const fs::path&) { return fs::path(); }},
};

class SqlitePrefStoreUnwritable : public SqlitePrefStoreTest, public ::testing::WithParamInterface<UnwritablePlace> {};

TEST_P(SqlitePrefStoreUnwritable, PlaysOnFromMemoryWithOneWarning) {
    path = GetParam().make(dir.path());
    auto store = open();
    EXPECT_FALSE(store->saving());
    store->setInt("CurrentPlayer", 3);
    store->setFloat("Tokens", 0.7f);
    store->setInt("gone", 1);
    store->deleteKey("gone");
    // Changes the key's type and back again, so the memory fallback must follow the same
    // replacement rule as the file.
    store->setFloat("CurrentPlayer", 1.5f);
    store->setInt("CurrentPlayer", 4);

    EXPECT_EQ(store->getInt("CurrentPlayer", -1), 4);
    EXPECT_EQ(store->getFloat("Tokens", -1.0f), 0.7f);
    EXPECT_FALSE(store->hasKey("gone"));
    store->deleteAll();
    EXPECT_FALSE(store->hasKey("Tokens"));
    // All the sets and deletes above together may produce only this one warning.
    EXPECT_THAT(log.problems(),
                ElementsAre(AllOf(HasSubstr("preferences cannot be saved"), HasSubstr(path.string()))));
    EXPECT_THAT(brokenFiles(), IsEmpty()) << "a place we cannot reach is not a bad file";
}

INSTANTIATE_TEST_SUITE_P(Places, SqlitePrefStoreUnwritable, ::testing::ValuesIn(unwritablePlaces),
                         [](const ::testing::TestParamInfo<UnwritablePlace>& p) {
                             return std::string(p.param.name);
                         });

// An existing store that SQLite cannot write: a folder in the way of one of
// its WAL files stands in for a read-only folder, which root would not feel.
struct UnwritableStore {
    const char* name;
    const char* blockedFile;
    const char* folder;  // the store's folder in the scratch folder
};

const UnwritableStore unwritableStores[] = {
    {"SharedMemoryFileBlocked", "-shm", "."},
    {"WalFileBlocked", "-wal", "."},
    // Characters that mean something in a SQLite file address.
    {"FolderNamedWithAddressCharacters", "-wal", "odd#dir%41?x"},
};

class SqlitePrefStoreUnwritableStore : public SqlitePrefStoreTest,
                                       public ::testing::WithParamInterface<UnwritableStore> {};

TEST_P(SqlitePrefStoreUnwritableStore, ShowsTheSavedValuesAndPlaysOnWithOneWarning) {
    path = dir.path() / GetParam().folder / "prefs.sqlite3";
    open()->setInt("CurrentPlayer", 5);
    fs::create_directories(path.string() + GetParam().blockedFile + "/inside");

    auto store = open();
    EXPECT_EQ(store->getInt("CurrentPlayer", -1), 5) << "the saved value should still be shown";
    store->setFloat("Tokens", 2.5f);
    store->setInt("CurrentPlayer", 6);
    EXPECT_FALSE(store->saving());
    EXPECT_EQ(store->getFloat("Tokens", -1.0f), 2.5f);
    EXPECT_EQ(store->getInt("CurrentPlayer", -1), 6);
    EXPECT_THAT(log.problems(),
                ElementsAre(AllOf(HasSubstr("preferences cannot be saved"), HasSubstr(path.string()))));
    EXPECT_THAT(brokenFiles(), IsEmpty()) << "a store we cannot write is not a bad file";
}

INSTANTIATE_TEST_SUITE_P(Blocks, SqlitePrefStoreUnwritableStore, ::testing::ValuesIn(unwritableStores),
                         [](const ::testing::TestParamInfo<UnwritableStore>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(SqlitePrefStoreTest, WritesMissedWhileLockedAreSavedByTheNextWrite) {
    auto store = open();
    store->setInt("a", 1);
    {
        RawDb other(path);
        // Takes SQLite's write lock without changing anything, so other connections can still read
        // but not write.
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), "");
        store->setInt("b", 2);
        store->setFloat("c", 3.5f);
        store->deleteKey("a");
        // Three changes have failed by now, yet they are still visible through the store and
        // brought only one warning.
        EXPECT_FALSE(store->saving());
        EXPECT_EQ(store->getInt("b", -1), 2);
        EXPECT_THAT(log.problems(), ElementsAre(AllOf(HasSubstr("preferences cannot be saved"),
                                                      HasSubstr(path.string()), HasSubstr("locked"))));
        // Releases the lock before the next write, which has to find the file writable.
        other.exec("ROLLBACK");
    }
    // This single write must also carry the missed b and c and the deletion of a, and turn
    // saving() true again.
    store->setInt("d", 4);
    EXPECT_TRUE(store->saving());
    store.reset();

    store = open();
    // Checked on a reopened store, so the answers come from the file and not from what the old one
    // remembered.
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_EQ(store->getInt("b", -1), 2);
    EXPECT_EQ(store->getFloat("c", -1.0f), 3.5f);
    EXPECT_EQ(store->getInt("d", -1), 4);
    EXPECT_THAT(log.problems(), SizeIs(1));
}

// Rows only outside hands can write: a value out of its type's range is
// dropped on reading, never wrapped into another value; its neighbours stay.
TEST_F(SqlitePrefStoreTest, RowsOutOfRangeForTheirTypeAreDroppedOnReopen) {
    open()->setInt("kept", 1);
    const struct {
        const char* key;
        const char* type;
        const char* value;
        bool kept;
    } rows[] = {
        {"intMax", "int", "2147483647", true},
        {"intMin", "int", "-2147483648", true},
        {"intAboveMax", "int", "2147483648", false},
        {"intBelowMin", "int", "-2147483649", false},
        {"floatAllBits", "float", "4294967295", true},
        {"floatZeroBits", "float", "0", true},
        {"floatAboveBits", "float", "4294967296", false},
        {"floatNegative", "float", "-1", false},
    };
    {
        RawDb raw(path);
        for (const auto& r : rows)
            ASSERT_EQ(raw.exec(std::string("INSERT INTO prefs VALUES ('") + r.key + "', '" + r.type + "', " + r.value +
                               ")"),
                      "")
                << r.key;
    }
    auto store = open();
    for (const auto& r : rows) EXPECT_EQ(store->hasKey(r.key), r.kept) << r.key << " = " << r.value;
    EXPECT_EQ(store->getInt("kept", -1), 1);
    EXPECT_THAT(log.problems(), IsEmpty());
}

// A link in the store's place is never written through: the store plays from
// memory with one warning, and neither the file it points to nor a missing
// target is touched.
TEST_F(SqlitePrefStoreTest, ASymlinkAtTheStorePathIsNotWrittenThrough) {
    const fs::path real = dir.path() / "elsewhere.sqlite3";
    open()->setInt("CurrentPlayer", 2);
    fs::rename(path, real);
    const std::string before = readFile(real);
    const struct {
        const char* name;
        fs::path target;
    } links[] = {
        {"to a store", real},
        {"to nothing", dir.path() / "missing" / "made.sqlite3"},
    };
    for (const auto& link : links) {
        log.clear();
        fs::remove(path);
        fs::create_symlink(link.target, path);
        {
            auto store = open();
            store->setInt("CurrentPlayer", 7);
            EXPECT_FALSE(store->saving()) << link.name;
            EXPECT_EQ(store->getInt("CurrentPlayer", -1), 7) << link.name;
        }
        EXPECT_THAT(log.problems(), ElementsAre(AllOf(HasSubstr(path.string()), HasSubstr("symbolic link"))))
            << link.name;
    }
    EXPECT_TRUE(readFile(real) == before) << "the linked store was written";
    EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "a missing target was made";
}

// Another program holding the write lock for a moment (a backup, a tool):
// the write waits for it instead of failing.
TEST_F(SqlitePrefStoreTest, AWriteWaitsOutAShortLock) {
    SqlitePrefStore::Options patient;
    patient.busyTimeoutMs = 60000;
    auto store = open(patient);
    store->setInt("a", 1);
    RawDb other(path);
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), "");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        other.exec("COMMIT");
    });
    store->setInt("a", 2);
    release.join();
    EXPECT_TRUE(store->saving());
    EXPECT_EQ(RawDb(path).query("SELECT value FROM prefs WHERE key = 'a'"), "2");
    EXPECT_THAT(log.problems(), IsEmpty());
}

// A write missed while another program held the lock past the timeout is
// made up by the next one, with the keys this store changed and no others:
// what the other program wrote under other keys is not put back.
TEST_F(SqlitePrefStoreTest, AWriteMissedUnderALockMakesUpOnlyItsOwnKeys) {
    SqlitePrefStore::Options hasty;
    hasty.busyTimeoutMs = 0;
    {
        auto seed = open();
        seed->setInt("GameHighScore", 50);
        seed->setFloat("Tokens", 10.0f);
    }
    auto store = open(hasty);
    {
        RawDb other(path);
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), "");
        store->setFloat("Tokens", 11.0f);
        EXPECT_FALSE(store->saving());
        ASSERT_EQ(other.exec("UPDATE prefs SET value = 100 WHERE key = 'GameHighScore'; COMMIT"), "");
    }
    store->setInt("CurrentPlayer", 2);
    EXPECT_TRUE(store->saving());
    RawDb raw(path);
    EXPECT_EQ(raw.query("SELECT value FROM prefs WHERE key = 'GameHighScore'"), "100") << "a record was lowered";
    EXPECT_EQ(raw.query("SELECT value FROM prefs WHERE key = 'Tokens'"),
              std::to_string(std::bit_cast<std::uint32_t>(11.0f)));
    EXPECT_EQ(raw.query("SELECT value FROM prefs WHERE key = 'CurrentPlayer'"), "2");
    EXPECT_THAT(log.problems(), ElementsAre(HasSubstr("locked")));
}

// One running copy per store: a second store on the same file shows the saved
// values, says once that the file is in use and writes nothing to it.
TEST_F(SqlitePrefStoreTest, ASecondStoreOnTheSameFilePlaysFromMemory) {
    auto first = open();
    first->setInt("GameHighScore", 100);
    first->setFloat("Tokens", 3.0f);
    {
        auto second = open();
        EXPECT_FALSE(second->saving());
        EXPECT_EQ(second->getInt("GameHighScore", -1), 100) << "the saved values should be shown";
        second->setInt("GameHighScore", 50);
        second->setFloat("Tokens", 1.0f);
        EXPECT_EQ(second->getInt("GameHighScore", -1), 50);
        EXPECT_THAT(log.problems(), ElementsAre(AllOf(HasSubstr(path.string()), HasSubstr("another running copy"))));
    }
    first->setInt("CurrentPlayer", 1);
    EXPECT_TRUE(first->saving());
    first.reset();
    auto next = open();
    EXPECT_EQ(next->getInt("GameHighScore", -1), 100);
    EXPECT_EQ(next->getFloat("Tokens", -1.0f), 3.0f);
    EXPECT_TRUE(next->saving()) << "the lock goes with the store that held it";
}

// No thread for the log (a process limit): the store works as before, says
// so once, and SQLite folds the log within the writes, so it stays bounded.
TEST_F(SqlitePrefStoreTest, WithoutAThreadTheLogIsFoldedDuringWrites) {
    SqlitePrefStore::Options noThreads;
    noThreads.startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    };
    constexpr int writes = 3 * WalCheckpointer::pagesBeforeCheckpoint;
    std::uintmax_t largestLog = 0;
    {
        auto store = open(noThreads);
        EXPECT_FALSE(store->foldsInBackground());
        for (int i = 0; i < writes; ++i) {
            store->setInt("counter", i);
            std::error_code ec;
            largestLog = std::max<std::uintmax_t>(largestLog, fs::file_size(path.string() + "-wal", ec));
        }
        EXPECT_TRUE(store->saving());
    }
    EXPECT_EQ(open()->getInt("counter", -1), writes - 1);
    // A log never folded would hold one page per write.
    const auto page = std::stoull(RawDb(path).query("PRAGMA page_size").value_or("4096"));
    EXPECT_LT(largestLog, 2 * WalCheckpointer::pagesBeforeCheckpoint * (page + 24));
    EXPECT_THAT(log.problems(), ElementsAre(AllOf(HasSubstr("cannot start the thread"), HasSubstr(path.string()))));
}

// A nearly full disk, as a file size limit in a child process: the log is
// folded in and cut when a write meets the limit, the write is tried again,
// and the process is not ended by the limit's signal.
TEST_F(SqlitePrefStoreTest, AFileSizeLimitIsMetByFoldingTheLog) {
    constexpr int writes = 600;  // each adds a page to the log: far past the limit
    const pid_t child = fork();
    ASSERT_NE(child, -1) << std::strerror(errno);
    if (child == 0) {
        const rlimit limit{200 * 1024, 200 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        Log quiet;
        quiet.setSink({});
        auto store = SqlitePrefStore::open(path.string(), quiet);
        int missed = 0;
        for (int i = 1; i <= writes; ++i) {
            store->setInt("counter", i);
            if (!store->saving()) ++missed;
        }
        _exit(std::min(missed, 80));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that did not reach the file";
    EXPECT_EQ(open()->getInt("counter", -1), writes);
    EXPECT_THAT(log.problems(), IsEmpty());
}

// Folds of the log made over and over on another connection, as the store's
// own folding thread makes them (slowly, on a loaded machine): each holds the
// log's checkpoint lock for a moment, and SQLite refuses a second fold at
// once, without its busy timeout.
class FoldsUnderWay {
public:
    explicit FoldsUnderWay(const fs::path& path)
        : folder_([this, path] {
              sqlite3* db = nullptr;
              sqlite3_open(path.c_str(), &db);
              while (!stop_) {
                  if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
                      ++folds_;
              }
              sqlite3_close(db);
          }) {}
    ~FoldsUnderWay() {
        stop_ = true;
        folder_.join();
    }
    long folds() const { return folds_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> folds_{0};
    std::thread folder_;
};

// A write that meets a file size limit while folds are under way elsewhere
// waits a fold out (as it waits out a lock) and folds the log itself,
// instead of being missed: the size-limit test above failed so on a loaded
// machine, where the store's folding thread lags.
TEST_F(SqlitePrefStoreTest, AWriteMeetingTheLimitWhileFoldsAreUnderWayWaitsForThemInsteadOfBeingMissed) {
    constexpr int writes = 600;
    const pid_t child = fork();
    ASSERT_NE(child, -1) << std::strerror(errno);
    if (child == 0) {
        const rlimit limit{200 * 1024, 200 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        Log quiet;
        quiet.setSink({});
        auto store = SqlitePrefStore::open(path.string(), quiet);
        int missed = 0;
        {
            FoldsUnderWay folds(path);
            for (int i = 1; i <= writes; ++i) {
                store->setInt("counter", i);
                if (!store->saving()) ++missed;
            }
            if (folds.folds() == 0) _exit(92);
        }
        _exit(std::min(missed, 80));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that did not reach the file (92: no fold was made meanwhile)";
    EXPECT_EQ(open()->getInt("counter", -1), writes);
}

// A write missed at the limit (a reader keeps the log from being cut, and
// the store does not wait for it) is tried once more as the store closes,
// after a fold of its own, and so reaches the file.
TEST_F(SqlitePrefStoreTest, AWriteMissedAtTheLimitIsTriedAgainAtClose) {
    const pid_t child = fork();
    ASSERT_NE(child, -1) << std::strerror(errno);
    if (child == 0) {
        const rlimit limit{200 * 1024, 200 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        Log quiet;
        quiet.setSink({});
        SqlitePrefStore::Options impatient;
        impatient.busyTimeoutMs = 0;
        auto store = SqlitePrefStore::open(path.string(), quiet, impatient);
        int last = 0;
        {
            RawDb reader(path);
            reader.exec("BEGIN");
            reader.query("SELECT count(*) FROM sqlite_master");
            while (store->saving() && last < 20000) store->setInt("counter", ++last);
            reader.exec("COMMIT");
        }
        if (store->saving()) _exit(91);  // no write was missed: nothing to try again
        store.reset();
        std::ofstream(dir.path() / "last.txt") << last;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "91: no write was missed";
    int last = -1;
    std::ifstream(dir.path() / "last.txt") >> last;
    ASSERT_GT(last, 1);
    EXPECT_EQ(open()->getInt("counter", -1), last) << "the write missed at the limit reached the file at close";
}

}  // namespace
}  // namespace core
