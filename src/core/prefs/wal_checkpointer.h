// WalCheckpointer: folds a SQLite file's write-ahead log back into the file
// on a thread of its own.
//
// SQLite's own checkpoints run inside the commit that crosses the log's size
// limit, and a checkpoint waits for the disk to flush: a preference write on
// the frame thread would now and then take many milliseconds. Attached to the
// writing connection, this replaces them: each commit reports the log's size,
// and once it passes `pagesBeforeCheckpoint` a passive checkpoint runs on a
// second connection, which never blocks the writer. A commit that has
// returned is in the log already, so a process killed at any moment loses
// nothing; the final fold happens when the writer closes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace core {

class WalCheckpointer {
public:
    static constexpr int pagesBeforeCheckpoint = 1000;  // SQLite's own default

    // Watches `writer` (a connection in WAL mode on `path`) until destroyed.
    WalCheckpointer(sqlite3* writer, std::string path);
    // Stops the thread and detaches from the writer; call before closing it.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints that have run to the end, for tests.
    std::uint64_t checkpointsDone() const { return done_.load(); }

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    sqlite3* writer_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stop_ = false;
    std::atomic<std::uint64_t> done_{0};
    std::thread thread_;
};

}  // namespace core
