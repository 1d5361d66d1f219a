// SqlitePrefStore: the player's preferences, kept in one SQLite file.
//
// Reads are served from a memory copy loaded at open, so a read costs no SQL.
// Each write is its own committed transaction in WAL mode with
// synchronous=NORMAL: a value whose set call returned survives the process
// being killed, and a write never waits for the disk to flush; the log is
// folded back into the file on a thread of its own (WalCheckpointer).
//
// The game must always start, so the store never fails and never throws:
// - a file that is not one of our stores (not SQLite, damaged, another
//   program's database, a newer schema) is renamed aside and a fresh store is
//   made in its place, with one warning saying where the old file went;
// - when the file cannot be opened or written (read-only, disk full, a folder
//   that cannot be made, another process holding the lock) the store goes on
//   from memory, so this session's values stay readable, and warns once.
//   A file that can be read but not opened for writing still gives its saved
//   values. Later writes keep trying; the first that succeeds writes
//   everything the failed ones missed.
// Main thread only (the checkpoint thread has its own connection).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/prefs/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace core {

class Log;
class WalCheckpointer;

class SqlitePrefStore final : public PrefStore {
public:
    // Written to `PRAGMA user_version`; a file with a higher one is not ours to read.
    static constexpr int schemaVersion = 1;
    // Written to `PRAGMA application_id` ("PLPF"), telling our file from other SQLite databases.
    static constexpr int applicationId = 0x504C5046;

    // Opens the store at `path`, creating it and its folder when missing.
    // Always gives a usable store; see the class comment for what happens
    // when the file is bad or cannot be written. `log` must outlive the store.
    static std::unique_ptr<SqlitePrefStore> open(const std::string& path, Log& log);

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

    SqlitePrefStore(std::string path, Log& log);

    Attempt connect();
    Attempt checkAndPrepare(sqlite3* db);
    Attempt load(sqlite3* db);
    bool readSavedValues();
    bool prepare(sqlite3* db, const char* sql, Statement& out);
    void closeDb();

    // True when `key` already has `value` in the memory copy and in the file.
    bool holds(std::string_view key, PrefValue value) const;
    // Brings the file in line with the memory copy after `key` changed.
    void save(std::string_view key);
    bool writeKey(std::string_view key);
    bool rewriteAll();
    bool run(sqlite3_stmt* statement);
    void afterWrite(bool ok);
    void cannotSave(std::string_view reason);

    std::string path_;
    Log& log_;
    MemoryPrefStore cache_;
    Db db_;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // while db_ is open in WAL mode
    Statement upsert_;
    Statement erase_;
    Statement clear_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    // A write failed since the file last matched the memory copy.
    bool behind_ = false;
    bool warned_ = false;
    std::string lastError_;
};

// The default file: "prefs.sqlite3" in SDL's per-user folder for Pillarleap.
// Returns "" when SDL cannot give that folder. Needs no SDL_Init.
std::string defaultPrefPath();

}  // namespace core
