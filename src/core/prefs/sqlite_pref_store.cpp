#include "core/prefs/sqlite_pref_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "core/log/log.h"
#include "core/prefs/wal_checkpointer.h"

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr const char* typeInt = "int";
constexpr const char* typeFloat = "float";

// The value column holds an int as itself and a float as its IEEE-754 bit
// pattern: SQLite's REAL would turn NaN into NULL and store -0.0 as 0.
constexpr const char* createSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1347178566;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(SqlitePrefStore::applicationId == 1347178566 && SqlitePrefStore::schemaVersion == 1,
              "createSql must write the constants the store checks");

// Errors that mean the bytes are not a database we can trust, as opposed to a
// file we cannot reach right now (permissions, locks, a full disk).
bool meansNotOurs(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Runs a statement that yields one row and gives its first column as text.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out.assign(text != nullptr ? text : "");
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_ERROR;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

int queryInt(sqlite3* db, const char* sql, long long& out) {
    std::string text;
    const int rc = queryText(db, sql, text);
    if (rc == SQLITE_OK) out = std::strtoll(text.c_str(), nullptr, 10);
    return rc;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "<path>.broken-YYYYMMDD-HHMMSS", with "-N" added when that name is taken.
std::string brokenPathFor(const std::string& path, std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".broken-" + stamp;
    std::string candidate = base;
    for (int n = 1; exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

bool moveAside(const std::string& path, const std::string& aside, std::string& error) {
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // SQLite would replay a journal left beside the old file into the fresh
    // one, so a journal with content goes along; the shared-memory index and
    // empty journals hold nothing and are dropped.
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const std::string side = path + suffix;
        if (!exists(side)) continue;
        const bool keep = std::string_view(suffix) != "-shm" && fs::file_size(side, ec) > 0 && !ec;
        if (keep) fs::rename(side, aside + suffix, ec);
        if (!keep || ec) fs::remove(side, ec);
    }
    return true;
}

// SQLite's message, with the system's reason for errors that come from a
// file operation ("Is a directory"); for others the last system error is
// unrelated and would mislead.
std::string describe(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    const int error = sqlite3_system_errno(db);
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && error != 0) {
        text += std::string(" (") + std::strerror(error) + ")";
    }
    return text;
}

// quick_check reports over several lines; a log line wants one, and short.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    constexpr std::size_t limit = 200;
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

// Errors after which folding the log in may make room: a full disk, and a
// file size limit (EFBIG reaches SQLite as a failed write).
bool mayBeFull(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Past a file size limit the system sends SIGXFSZ, which ends the process by
// default; ignored, the write fails with EFBIG instead and the store copes.
// A handler the embedding program installed is left alone.
void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
#endif
}

bool isSymlink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

void bindKey(sqlite3_stmt* statement, std::string_view key) {
    // An empty view may have a null data pointer, which SQLite would bind as NULL.
    sqlite3_bind_text(statement, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

void SqlitePrefStore::DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void SqlitePrefStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqlitePrefStore::SqlitePrefStore(std::string path, Log& log, Options options)
    : path_(std::move(path)), log_(log), options_(std::move(options)) {}

SqlitePrefStore::~SqlitePrefStore() {
    // A write missed on a full disk gets one more try, after a fold. The
    // folding thread is stopped first: a fold of its own still under way (a
    // loaded machine) would make this one, and so the last try, fail.
    if (db_ && (!pending_.empty() || clearPending_)) {
        checkpointer_.reset();
        foldLog();
        afterWrite(writePending());
    }
    closeDb();
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const std::string& path, Log& log, Options options) {
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore(path, log, std::move(options)));
    if (path.empty()) {
        store->cannotSave("no file was given for them");
        return store;
    }
    // Written through, a link would put the store, or a fresh file, wherever
    // it points; refused, the player is told to name the file itself.
    if (isSymlink(path)) {
        store->cannotSave(path +
                          " is a symbolic link, which the store does not write through (name the file it points to instead)");
        return store;
    }
    ignoreFileSizeSignal();
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            store->cannotSave("cannot create the folder " + parent.string() + " for " + path + ": " + ec.message());
            return store;
        }
    }

    if (store->claim() == Claim::Taken) {
        const bool read = store->readSavedValues(true) || store->readSavedValues(false);
        store->cannotSave(path + " is in use by another running copy of the game" +
                          (read ? "; its saved values were read" : ""));
        return store;
    }

    Attempt attempt = store->connect();
    if (attempt.outcome == Outcome::NotOurs) {
        const std::string aside =
            brokenPathFor(path, store->options_.clock ? store->options_.clock() : std::time(nullptr));
        std::string error;
        if (!moveAside(path, aside, error)) {
            store->cannotSave(path + " is not a usable preference file (" + attempt.detail +
                              ") and cannot be moved aside to " + aside + ": " + error);
            return store;
        }
        log.diagnostic(LogLevel::Warning, "preferences: " + path + " was not a usable preference file (" + attempt.detail +
                    "); moved it to " + aside + " and started a fresh one");
        attempt = store->connect();
    }
    if (attempt.outcome != Outcome::Ready) {
        const bool read = store->readSavedValues(false);
        store->cannotSave("cannot open " + path + ": " + attempt.detail + (read ? "; its saved values were read" : ""));
    } else if (sqlite3_db_readonly(store->db_.get(), "main") == 1) {
        store->cannotSave(path + " is read-only");
    }
    return store;
}

// The lock is an flock on a file of its own beside the store: SQLite's own
// locks live on the store's files, and the system drops an flock when its
// holder ends in any way, a kill included. Without a place for the lock (a
// read-only folder) the store goes on unlocked; SQLite then meets the same
// problem and reports it.
SqlitePrefStore::Claim SqlitePrefStore::claim() {
    const std::string lockPath = path_ + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Claim::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Claim::Taken : Claim::Unavailable;
    }
    lockFd_ = fd;
    return Claim::Ours;
}

SqlitePrefStore::Attempt SqlitePrefStore::connect() {
    closeDb();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) return {Outcome::Failed, raw != nullptr ? describe(raw) : sqlite3_errstr(rc)};
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options_.busyTimeoutMs);
    // Until the file proves ours, closing must not fold another program's
    // WAL into its database: a file moved aside stays as it was found.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    Attempt attempt = checkAndPrepare(raw);
    if (attempt.outcome == Outcome::Ready) attempt = load(raw);
    if (attempt.outcome != Outcome::Ready) {
        closeDb();
        cache_.deleteAll();
        return attempt;
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    db_ = std::move(db);
    std::string journal;
    if (queryText(raw, "PRAGMA journal_mode", journal) == SQLITE_OK && journal == "wal" &&
        sqlite3_db_readonly(raw, "main") == 0) {
        const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(journalSizeLimit);
        sqlite3_exec(raw, limit.c_str(), nullptr, nullptr, nullptr);
        checkpointer_ = std::make_unique<WalCheckpointer>(raw, path_, options_.startThread);
        // A build without threads at all (the web page's) folds during
        // writes by design; only a refused thread is worth a warning.
        if (!checkpointer_->threaded() && !warnedThread_ && WalCheckpointer::threadsInThisBuild) {
            warnedThread_ = true;
            log_.diagnostic(LogLevel::Warning, "preferences: cannot start the thread that folds " + path_ +
                                                   "'s log (" + checkpointer_->failure() +
                                                   "); it is folded during writes and at close instead");
        }
    }
    return attempt;
}

// A read-only folder or file system keeps SQLite from making the files WAL
// needs, so a store that cannot be opened is read once as an immutable file:
// the player still sees the saved values this session (all but what a crash
// left in the WAL alone, which an immutable read cannot see).
bool SqlitePrefStore::readSavedValues(bool live) {
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec)) return false;
    if (live) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
        const Db db(raw);
        if (rc != SQLITE_OK) return false;
        sqlite3_busy_timeout(raw, options_.busyTimeoutMs);
        return readOurs(raw);
    }
    std::string uri = "file:";
    for (const char c : path_) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const Db db(raw);
    return rc == SQLITE_OK && readOurs(raw);
}

bool SqlitePrefStore::readOurs(sqlite3* raw) {
    long long version = 0;
    long long appId = 0;
    if (queryInt(raw, "PRAGMA application_id", appId) != SQLITE_OK ||
        queryInt(raw, "PRAGMA user_version", version) != SQLITE_OK || appId != applicationId ||
        version != schemaVersion) {
        return false;
    }
    if (load(raw).outcome != Outcome::Ready) {
        cache_.deleteAll();
        return false;
    }
    return true;
}

SqlitePrefStore::Attempt SqlitePrefStore::checkAndPrepare(sqlite3* db) {
    auto failure = [db](int rc) {
        if (meansNotOurs(rc)) return Attempt{Outcome::NotOurs, sqlite3_errmsg(db)};
        return Attempt{Outcome::Failed, describe(db)};
    };

    std::string check;
    int rc = queryText(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return failure(rc);
    if (check != "ok") return {Outcome::NotOurs, "damaged: " + oneLine(check)};

    long long version = 0;
    long long appId = 0;
    long long objects = 0;
    if ((rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = queryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK) {
        return failure(rc);
    }
    const bool fresh = objects == 0 && version == 0 && appId == 0;
    if (!fresh) {
        if (appId != applicationId) return {Outcome::NotOurs, "it is another program's database"};
        if (version > schemaVersion) {
            return {Outcome::NotOurs, "a newer version of the game wrote it: schema " + std::to_string(version) +
                                          ", this one knows " + std::to_string(schemaVersion)};
        }
        if (version != schemaVersion) {
            return {Outcome::NotOurs, "its schema version " + std::to_string(version) + " is unknown"};
        }
    }

    // A fresh file holds nothing to lose, so making it waits for no disk
    // flush (switching an empty file to WAL and writing the table would
    // otherwise wait on six flushes at the first start): should the machine
    // lose power before the system writes it out, the next start finds an
    // empty or damaged file and makes it again. The writes of values that
    // follow get the same synchronous setting as on any other start.
    long long synchronous = 0;
    const bool unflushed = fresh && queryInt(db, "PRAGMA synchronous", synchronous) == SQLITE_OK &&
                           sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK;

    // WAL failing here (a read-only file) still leaves the values readable;
    // the first write then reports the problem.
    rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (meansNotOurs(rc)) return failure(rc);
    const bool wal = rc == SQLITE_OK;

    if (fresh) {
        rc = sqlite3_exec(db, createSql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            Attempt attempt = failure(rc);
            if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return attempt;
        }
    }
    if (wal) {
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    } else if (unflushed) {
        const std::string restore = "PRAGMA synchronous = " + std::to_string(synchronous);
        sqlite3_exec(db, restore.c_str(), nullptr, nullptr, nullptr);
    }

    const bool prepared =
        prepare(db,
                "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
                " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                upsert_) &&
        prepare(db, "DELETE FROM prefs WHERE key = ?1", erase_) && prepare(db, "DELETE FROM prefs", clear_) &&
        prepare(db, "BEGIN IMMEDIATE", begin_) && prepare(db, "COMMIT", commit_) &&
        prepare(db, "ROLLBACK", rollback_);
    if (!prepared) {
        rc = sqlite3_extended_errcode(db);
        // Our id and version with no table of ours means the file was damaged or tampered with.
        if ((rc & 0xff) == SQLITE_ERROR) return {Outcome::NotOurs, std::string("its table is wrong: ") + sqlite3_errmsg(db)};
        return failure(rc);
    }
    return {Outcome::Ready, {}};
}

bool SqlitePrefStore::prepare(sqlite3* db, const char* sql, Statement& out) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    out.reset(statement);
    return rc == SQLITE_OK;
}

SqlitePrefStore::Attempt SqlitePrefStore::load(sqlite3* db) {
    Statement select;
    if (!prepare(db, "SELECT key, type, value FROM prefs", select)) {
        return {Outcome::NotOurs, std::string("its table is wrong: ") + sqlite3_errmsg(db)};
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        const std::string key(keyText != nullptr ? keyText : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
        const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
        const std::string_view type = typeText != nullptr ? typeText : "";
        const sqlite3_int64 value = sqlite3_column_int64(select.get(), 2);
        // The table's CHECK keeps the type to these two; a value out of range
        // can only come from outside hands and is dropped rather than wrapped.
        if (type == typeInt && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            cache_.set(key, static_cast<int>(value));
        } else if (type == typeFloat && value >= 0 && value <= std::numeric_limits<std::uint32_t>::max()) {
            cache_.set(key, std::bit_cast<float>(static_cast<std::uint32_t>(value)));
        }
    }
    if (rc != SQLITE_DONE) {
        if (meansNotOurs(rc)) return {Outcome::NotOurs, sqlite3_errmsg(db)};
        return {Outcome::Failed, describe(db)};
    }
    return {Outcome::Ready, {}};
}

void SqlitePrefStore::closeDb() {
    // Stopped first: the writer's close makes the last fold on its own.
    checkpointer_.reset();
    upsert_.reset();
    erase_.reset();
    clear_.reset();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    db_.reset();
}

int SqlitePrefStore::getInt(std::string_view key, int fallback) const { return cache_.getInt(key, fallback); }

float SqlitePrefStore::getFloat(std::string_view key, float fallback) const { return cache_.getFloat(key, fallback); }

bool SqlitePrefStore::hasKey(std::string_view key) const { return cache_.hasKey(key); }

bool SqlitePrefStore::holds(std::string_view key, PrefValue value) const {
    // A key not waiting to be written holds in the file what it holds in memory.
    if (clearPending_ || pending_.find(key) != pending_.end()) return false;
    const PrefValue* current = cache_.find(key);
    if (current == nullptr || current->index() != value.index()) return false;
    if (const int* i = std::get_if<int>(current)) return *i == std::get<int>(value);
    // Bit for bit, so that -0.0 replaces 0 and a NaN its payload.
    return std::bit_cast<std::uint32_t>(std::get<float>(*current)) ==
           std::bit_cast<std::uint32_t>(std::get<float>(value));
}

// The game sets its switches on every start; a value that is already stored
// costs no transaction, and a session that changes nothing leaves the file
// with nothing to fold in when it closes.
void SqlitePrefStore::setInt(std::string_view key, int value) {
    if (holds(key, value)) return;
    cache_.setInt(key, value);
    save(key);
}

void SqlitePrefStore::setFloat(std::string_view key, float value) {
    if (holds(key, value)) return;
    cache_.setFloat(key, value);
    save(key);
}

void SqlitePrefStore::deleteKey(std::string_view key) {
    cache_.deleteKey(key);
    save(key);
}

void SqlitePrefStore::deleteAll() {
    cache_.deleteAll();
    pending_.clear();
    clearPending_ = true;
    flush();
}

std::uint64_t SqlitePrefStore::checkpointsDone() const { return checkpointer_ ? checkpointer_->checkpointsDone() : 0; }

bool SqlitePrefStore::foldsInBackground() const { return checkpointer_ && checkpointer_->threaded(); }

bool SqlitePrefStore::saving() const {
    return db_ && pending_.empty() && !clearPending_ && sqlite3_db_readonly(db_.get(), "main") == 0;
}

void SqlitePrefStore::save(std::string_view key) {
    if (pending_.find(key) == pending_.end()) pending_.emplace(key);
    flush();
}

void SqlitePrefStore::flush() {
    if (!db_) return;
    bool ok = writePending();
    if (!ok && mayBeFull(lastCode_)) {
        foldLog();
        ok = writePending();
    }
    afterWrite(ok);
}

// The keys changed since the file last took them, in one transaction (a
// single key on its own, as its statement commits by itself). Never the
// whole memory copy: that would put back this process's old values over
// what another program wrote meanwhile.
bool SqlitePrefStore::writePending() {
    if (!clearPending_ && pending_.size() == 1) {
        if (!writeKey(*pending_.begin())) return false;
        pending_.clear();
        return true;
    }
    if (!run(begin_.get())) return false;
    bool ok = !clearPending_ || run(clear_.get());
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) ok = writeKey(*it);
    if (ok) ok = run(commit_.get());
    if (!ok) {
        if (sqlite3_get_autocommit(db_.get()) == 0) {
            const std::string error = lastError_;
            const int code = lastCode_;
            run(rollback_.get());
            lastError_ = error;
            lastCode_ = code;
        }
        return false;
    }
    pending_.clear();
    clearPending_ = false;
    return true;
}

bool SqlitePrefStore::writeKey(std::string_view key) {
    const PrefValue* value = cache_.find(key);
    if (value == nullptr) {
        bindKey(erase_.get(), key);
        return run(erase_.get());
    }
    sqlite3_stmt* statement = upsert_.get();
    bindKey(statement, key);
    if (const int* i = std::get_if<int>(value)) {
        sqlite3_bind_text(statement, 2, typeInt, -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 3, *i);
    } else {
        sqlite3_bind_text(statement, 2, typeFloat, -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 3, std::bit_cast<std::uint32_t>(std::get<float>(*value)));
    }
    return run(statement);
}

bool SqlitePrefStore::run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok) {
        lastCode_ = sqlite3_extended_errcode(db_.get());
        lastError_ = describe(db_.get());
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

void SqlitePrefStore::foldLog() {
    // A fold already under way on another connection (the store's own
    // folding thread, lagging on a loaded machine) holds the log's checkpoint
    // lock, and SQLite refuses a second one at once, without its busy
    // timeout: the write that needed the room would be missed. It is waited
    // out for as long as a lock is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SqlitePrefStore::afterWrite(bool ok) {
    if (ok) {
        if (behind_) log_.diagnostic(LogLevel::Info, "preferences: saving to " + path_ + " again");
        behind_ = false;
        return;
    }
    behind_ = true;
    cannotSave("writing to " + path_ + " failed: " + lastError_);
}

void SqlitePrefStore::cannotSave(std::string_view reason) {
    if (warned_) return;
    warned_ = true;
    log_.diagnostic(LogLevel::Warning, "preferences cannot be saved: " + std::string(reason) +
                 "; this session's changes are kept in memory only");
}

}  // namespace core
