// SqlitePrefStore: the player's preferences, kept in one SQLite file.
//
// Reads are served from a memory copy loaded at open, so a read costs no SQL.
// Each write is its own committed transaction in WAL mode with
// synchronous=NORMAL: a value whose set call returned survives the process
// being killed, and a write never waits for the disk to flush; the log is
// folded back into the file on a thread of its own (WalCheckpointer).
//
// One running copy of the game owns a store: the first to open it holds a
// lock on "<file>.lock" until it closes. A second copy reads the saved
// values, says in one warning that the file is in use, and plays from memory.
// Merging two copies' writes instead would need to know which keys are
// records, which are totals and which are plain choices, and the scene data
// names keys of its own; one owner never lowers anything by construction.
//
// The game must always start, so the store never fails and never throws:
// - a file that is not one of our stores (not SQLite, damaged, another
//   program's database, a newer schema) is renamed aside and a fresh store is
//   made in its place, with one warning saying where the old file went;
// - when the file cannot be opened or written (read-only, disk full, a folder
//   that cannot be made, another program holding the lock past the busy
//   timeout, a symbolic link in the file's place) the store goes on from
//   memory, so this session's values stay readable, and warns once.
//   A file that can be read but not opened for writing still gives its saved
//   values. Later writes keep trying; the first that succeeds writes the keys
//   the failed ones missed, and only those: values another program wrote
//   meanwhile under other keys stay as they are.
// - on a full disk (or a file size limit) the log is folded into the file and
//   cut to nothing, and the write is tried once more; so is a missed write at
//   close.
// Main thread only (the checkpoint thread has its own connection).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/prefs/pref_store.h"
#include "core/prefs/wal_checkpointer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace core {

class Log;

// What a store can be given besides its file; tests change the defaults.
struct SqlitePrefStoreOptions {
    // How long a write waits for another connection's lock, in milliseconds,
    // before its keys are kept for the next write. Another program holding
    // the lock is rare; a frame held up this long now and then is not.
    static constexpr int defaultBusyTimeoutMs = 250;
    int busyTimeoutMs = defaultBusyTimeoutMs;
    // The time stamped into the name of a bad file moved aside; the system clock when empty.
    std::function<std::time_t()> clock;
    // Starts the log-folding thread; std::thread when empty.
    WalCheckpointer::ThreadStarter startThread;
};

struct StoreNames;

class SqlitePrefStore final : public PrefStore {
public:
    // Written to `PRAGMA user_version`; a file with a higher one is not ours to read.
    static constexpr int schemaVersion = 1;
    // Written to `PRAGMA application_id` ("PLPF"), telling our file from other SQLite databases.
    static constexpr int applicationId = 0x504C5046;

    using Options = SqlitePrefStoreOptions;
    static constexpr int defaultBusyTimeoutMs = SqlitePrefStoreOptions::defaultBusyTimeoutMs;
    // The log is cut back to this size whenever it has been folded in.
    static constexpr long long journalSizeLimit = 256 * 1024;

    // Opens the store at `path`, creating it and its folder when missing.
    // Always gives a usable store; see the class comment for what happens
    // when the file is bad or cannot be written. `log` must outlive the store.
    static std::unique_ptr<SqlitePrefStore> open(const std::string& path, Log& log, Options options = {});
    // Opens the player's own store at defaultPrefLocation(names), first
    // moving a store from the location older versions used (see there).
    // Without a usable home folder the store plays from memory and says why.
    static std::unique_ptr<SqlitePrefStore> openDefault(Log& log, const StoreNames& names, Options options = {});

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int getInt(std::string_view key, int fallback) const override;
    float getFloat(std::string_view key, float fallback) const override;
    void setInt(std::string_view key, int value) override;
    void setFloat(std::string_view key, float value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;

    const std::string& path() const { return path_; }
    // True while changes reach the file: the store is open on it and the last write succeeded.
    bool saving() const;
    // Write-ahead log folds finished on the background thread, for tests.
    std::uint64_t checkpointsDone() const;
    // True while the log is folded on its own thread (else within writes and at close).
    bool foldsInBackground() const;

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Db = std::unique_ptr<sqlite3, DbCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    enum class Outcome { Ready, NotOurs, Failed };
    struct Attempt {
        Outcome outcome;
        std::string detail;
    };

    enum class Claim { Ours, Taken, Unavailable };

    SqlitePrefStore(std::string path, Log& log, Options options);

    Claim claim();
    Attempt connect();
    Attempt checkAndPrepare(sqlite3* db);
    Attempt load(sqlite3* db);
    // Reads the saved values without writing: `live` through SQLite's locks
    // (the log included), else as an immutable file.
    bool readSavedValues(bool live);
    bool readOurs(sqlite3* db);
    bool prepare(sqlite3* db, const char* sql, Statement& out);
    void closeDb();

    // True when `key` already has `value` in the memory copy and in the file.
    bool holds(std::string_view key, PrefValue value) const;
    // Writes the changed keys (`key` among them) to the file.
    void save(std::string_view key);
    void flush();
    bool writePending();
    bool writeKey(std::string_view key);
    bool run(sqlite3_stmt* statement);
    // Folds the whole log into the file and cuts it to nothing.
    void foldLog();
    void afterWrite(bool ok);
    void cannotSave(std::string_view reason);

    std::string path_;
    Log& log_;
    Options options_;
    int lockFd_ = -1;  // holds the one-copy lock while >= 0
    MemoryPrefStore cache_;
    Db db_;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // while db_ is open in WAL mode
    Statement upsert_;
    Statement erase_;
    Statement clear_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    // Keys changed in memory that the file has not got yet; a cleared table not yet written.
    std::set<std::string, std::less<>> pending_;
    bool clearPending_ = false;
    bool behind_ = false;  // the last write failed
    bool warned_ = false;
    bool warnedThread_ = false;
    int lastCode_ = 0;
    std::string lastError_;
};

// The names an app's store is kept under, which the app gives: its folder
// on the desktop, and the organisation and app names of SDL's per-app
// folder (the app's own on Android; where older desktop versions kept it).
struct StoreNames {
    std::string folder;        // "mygame"
    std::string organisation;  // "MyGame"
    std::string app;           // "MyGame"
};

// Where the player's store lives. On the desktop: "prefs.sqlite3" in
// "$XDG_DATA_HOME/<folder>/", or "~/.local/share/<folder>/" when that is
// unset, empty or relative (a relative one is ignored, as XDG says);
// `legacyPath` is where older versions kept it, in SDL's
// "<organisation>/<app>/" folder under the same base. Without an absolute
// home folder `path` is "" and `problem` says why, so that nothing is ever
// made at "/" or under the working folder. On Android: SDL's per-app
// folder, the app's internal storage. Makes no folders.
struct PrefLocation {
    std::string path;
    std::string legacyPath;
    std::string problem;
};
PrefLocation defaultPrefLocation(const StoreNames& names);

}  // namespace core
