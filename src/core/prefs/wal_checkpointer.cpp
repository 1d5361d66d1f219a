#include "core/prefs/wal_checkpointer.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace core {

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::string path, const ThreadStarter& start)
    : writer_(writer), path_(std::move(path)) {
    if (!threadsInThisBuild) {
        failure_ = "this build has no threads";
        return;  // SQLite's automatic checkpoints stay on.
    }
    try {
        thread_ = start ? start([this] { run(); }) : std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        failure_ = e.what();
    }
    if (!thread_.joinable()) {
        if (failure_.empty()) failure_ = "the thread did not start";
        return;  // SQLite's automatic checkpoints stay on.
    }
    // The hook takes the place of SQLite's automatic checkpoints on this connection.
    sqlite3_wal_hook(writer_, &WalCheckpointer::onCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    if (!thread_.joinable()) return;
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

int WalCheckpointer::onCommit(void* self, sqlite3* /*db*/, const char* /*schema*/, int pages) {
    auto* me = static_cast<WalCheckpointer*>(self);
    {
        std::lock_guard lock(me->mutex_);
        ++me->commits_;
        if (pages >= pagesBeforeCheckpoint) me->due_ = true;
    }
    me->wake_.notify_one();
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    sqlite3* db = nullptr;
    // Its own connection: SQLite connections are not shared between threads here.
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
    } else {
        // The writer is the one to fold the log in when it closes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A connection finds the file in WAL mode, and can fold its log, only
        // once it has read it: until then a checkpoint does nothing.
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return due_ || stop_ || (!foldedOnce_ && commits_ > 0); });
        if (stop_) break;
        // The first writes: folded once no commit has come for a while.
        for (std::uint64_t seen = commits_; !due_ && !stop_;) {
            if (!wake_.wait_for(lock, settleTime, [&] { return due_ || stop_ || commits_ != seen; })) break;
            seen = commits_;
        }
        if (stop_) break;
        foldedOnce_ = true;
        due_ = false;
        lock.unlock();
        int logged = 0, folded = 0;
        // Without its own connection the log waits for the writer to close.
        if (db && sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &folded) == SQLITE_OK &&
            logged >= 0 && folded == logged)
            done_.fetch_add(1);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

}  // namespace core
