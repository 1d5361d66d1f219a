// Where the player's store lives, and the move of a store from where older
// versions kept it; the store itself is sqlite_pref_store.cpp.
#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr const char* storeFileName = "prefs.sqlite3";

// A file or a link there, whatever it points at.
bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

#ifndef __ANDROID__
// An environment value that can serve as a base folder: set and absolute.
// An empty or relative one would put the store at "/" or under whatever
// folder the game was started from.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}
#endif

// Moves the store that older versions kept at `legacy` to `path`, once, so
// that no player loses progress. Gives the file to open: `path`, or `legacy`
// when it has to stay where it is this time (said in one warning).
std::string moveLegacyStore(const std::string& legacy, const std::string& path, Log& log) {
    if (exists(path) || !exists(legacy)) return path;
    // First the log is folded into the file, so that the file alone holds
    // every value; the last connection to close then removes the log and its
    // index. Either one still there means another program has the file open
    // (an older copy of the game, say), and moving the file away from under
    // it would part the file from the log that program goes on writing.
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(legacy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(raw, SqlitePrefStore::defaultBusyTimeoutMs);
        // As a statement: it reads the file first, so the log is found and
        // opened (the C call alone leaves a connection that has read nothing idle).
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(raw);
    auto keep = [&](const std::string& why) {
        log.diagnostic(LogLevel::Warning, "preferences: cannot move " + legacy + " to " + path + " (" + why +
                                              "); using it where it is this time");
        return legacy;
    };
    if (exists(legacy + "-wal") || exists(legacy + "-shm")) return keep("another program has it open");

    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!ec) fs::rename(legacy, path, ec);
    if (ec) {
        // Another copy starting at the same moment may have moved it already.
        if (!exists(legacy) && exists(path)) return path;
        return keep(ec.message());
    }
    // The doubled folders, once empty, go too (remove leaves a folder with anything in it).
    const fs::path folder = fs::path(legacy).parent_path();
    fs::remove(folder, ec);
    if (!ec) fs::remove(folder.parent_path(), ec);
    log.diagnostic(LogLevel::Info, "preferences: moved " + legacy + " to " + path);
    return path;
}

}  // namespace

PrefLocation defaultPrefLocation(const StoreNames& names) {
    if (names.folder.empty() || names.organisation.empty() || names.app.empty())
        return {{}, {}, "the app names no folder to keep them in"};
#ifdef __ANDROID__
    char* folder = SDL_GetPrefPath(names.organisation.c_str(), names.app.c_str());
    if (folder == nullptr)
        return {{}, {}, std::string("the system gives no folder for the app's files: ") + SDL_GetError()};
    PrefLocation where{std::string(folder) + storeFileName, {}, {}};
    SDL_free(folder);
    return where;
#else
    fs::path base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (home.empty())
            return {{}, {}, "there is no home folder to keep them in "
                            "(HOME is not set to an absolute path, nor is XDG_DATA_HOME)"};
        base = fs::path(home) / ".local" / "share";
    }
    return {(base / names.folder / storeFileName).string(),
            (base / names.organisation / names.app / storeFileName).string(), {}};
#endif
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::openDefault(Log& log, const StoreNames& names, Options options) {
    const PrefLocation where = defaultPrefLocation(names);
    if (where.path.empty()) {
        std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore({}, log, std::move(options)));
        store->cannotSave(where.problem);
        return store;
    }
    const std::string path = where.legacyPath.empty() ? where.path : moveLegacyStore(where.legacyPath, where.path, log);
    return open(path, log, std::move(options));
}

}  // namespace core
