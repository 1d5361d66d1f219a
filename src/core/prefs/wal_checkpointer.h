// WalCheckpointer: folds a SQLite file's write-ahead log back into the file
// on a thread of its own.
//
// SQLite's own checkpoints run inside the commit that crosses the log's size
// limit, and a checkpoint waits for the disk to flush: a preference write on
// the frame thread would now and then take many milliseconds. Attached to the
// writing connection, this replaces them: each commit reports the log's size,
// and once it passes `pagesBeforeCheckpoint` a passive checkpoint runs on a
// second connection, which never blocks the writer. The session's first
// writes are also folded there once they have settled (no commit for
// `settleTime`): a short session, such as a first start that makes the file
// and stores its switches, then leaves the writer's close nothing to flush,
// and the flushes overlap the start instead of delaying the exit. A commit
// that has returned is in the log already, so a process killed at any moment
// loses nothing; the final fold happens when the writer closes.
//
// When no thread can be started (a process limit reached), SQLite's own
// checkpoints stay on: the log is then folded inside the write that crosses
// the size, on the writer's thread, and at close. `threaded()` tells which.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace core {

class WalCheckpointer {
public:
    static constexpr int pagesBeforeCheckpoint = 1000;  // SQLite's own default
    // False in a build that has no threads (WebAssembly without its thread
    // support): there the folding always happens during writes and at close.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool threadsInThisBuild = false;
#else
    static constexpr bool threadsInThisBuild = true;
#endif
    // How long the first writes must have been quiet before they are folded.
    static constexpr std::chrono::milliseconds settleTime{5};

    // Starts the folding thread running `body`; std::thread by default. May
    // throw std::system_error, as std::thread does when the system refuses.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    // Watches `writer` (a connection in WAL mode on `path`) until destroyed.
    WalCheckpointer(sqlite3* writer, std::string path, const ThreadStarter& start = {});
    // Stops the thread and detaches from the writer; call before closing it.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // False when the thread could not be started and SQLite folds the log itself.
    bool threaded() const { return thread_.joinable(); }
    // Why the thread could not be started ("" while it runs).
    const std::string& failure() const { return failure_; }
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
    std::uint64_t commits_ = 0;  // under mutex_
    bool foldedOnce_ = false;    // the thread's own
    std::atomic<std::uint64_t> done_{0};
    std::string failure_;
    std::thread thread_;
};

}  // namespace core
