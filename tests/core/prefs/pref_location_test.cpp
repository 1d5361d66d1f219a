// Where the player's store lives on the desktop, and the one-time move from
// the folder older versions used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prefs/sqlite_pref_store.h"
#include "prefs_test_support.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// The names the game keeps its store under.
const StoreNames gameNames{"pillarleap", "Pillarleap", "Pillarleap"};
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sets (or with nullopt unsets) the two variables for the life of the object.
class Environment {
public:
    Environment(std::optional<std::string> xdg, std::optional<std::string> home) {
        set("XDG_DATA_HOME", xdg);
        set("HOME", home);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DefaultPrefLocation, FollowsXdgAndNeverARelativeOrEmptyBase) {
    const struct {
        const char* what;
        std::optional<std::string> xdg, home;
        const char* path;  // "" for none
        const char* legacy;
    } cases[] = {
        {"XDG_DATA_HOME set", "/data/x", "/home/p", "/data/x/pillarleap/prefs.sqlite3",
         "/data/x/Pillarleap/Pillarleap/prefs.sqlite3"},
        {"XDG_DATA_HOME unset", std::nullopt, "/home/p", "/home/p/.local/share/pillarleap/prefs.sqlite3",
         "/home/p/.local/share/Pillarleap/Pillarleap/prefs.sqlite3"},
        {"XDG_DATA_HOME empty", "", "/home/p", "/home/p/.local/share/pillarleap/prefs.sqlite3",
         "/home/p/.local/share/Pillarleap/Pillarleap/prefs.sqlite3"},
        {"XDG_DATA_HOME relative", "share", "/home/p", "/home/p/.local/share/pillarleap/prefs.sqlite3",
         "/home/p/.local/share/Pillarleap/Pillarleap/prefs.sqlite3"},
        {"no HOME", std::nullopt, std::nullopt, "", ""},
        {"empty HOME, empty XDG_DATA_HOME", "", "", "", ""},
        {"relative HOME, relative XDG_DATA_HOME", "share", "home", "", ""},
        {"no HOME, XDG_DATA_HOME set", "/data/x", std::nullopt, "/data/x/pillarleap/prefs.sqlite3",
         "/data/x/Pillarleap/Pillarleap/prefs.sqlite3"},
    };
    for (const auto& c : cases) {
        const Environment env(c.xdg, c.home);
        const PrefLocation where = defaultPrefLocation(gameNames);
        EXPECT_EQ(where.path, c.path) << c.what;
        EXPECT_EQ(where.legacyPath, c.legacy) << c.what;
        EXPECT_EQ(where.problem.empty(), *c.path != '\0') << c.what << ": " << where.problem;
    }
}

// The names are the app's: another app's store lives under its own, and an
// app that names no folder gets none (never the base folder itself).
TEST(DefaultPrefLocation, IsNamedByTheApp) {
    const Environment env("/data/x", "/home/p");
    const PrefLocation other = defaultPrefLocation({"other", "Org", "Other"});
    EXPECT_EQ(other.path, "/data/x/other/prefs.sqlite3");
    EXPECT_EQ(other.legacyPath, "/data/x/Org/Other/prefs.sqlite3");
    for (const StoreNames& none : {StoreNames{}, StoreNames{"", "Org", "App"}, StoreNames{"app", "", "App"},
                                   StoreNames{"app", "Org", ""}}) {
        const PrefLocation where = defaultPrefLocation(none);
        EXPECT_EQ(where.path, "") << none.folder << "|" << none.organisation << "|" << none.app;
        EXPECT_EQ(where.legacyPath, "");
        EXPECT_THAT(where.problem, HasSubstr("names no folder"));
    }
}

// Without a home the game plays from memory, says why once, and makes no
// folder anywhere: not at "/", not under the folder it was started from.
TEST(DefaultPrefLocation, WithoutAHomeNothingIsMadeAndTheGameSaysWhy) {
    testing::TempDir cwd;
    const fs::path before = fs::current_path();
    fs::current_path(cwd.path());
    {
        const Environment env("", std::nullopt);
        testing::QuietLog log;
        auto store = SqlitePrefStore::openDefault(log, gameNames);
        store->setInt("CurrentPlayer", 2);
        EXPECT_EQ(store->getInt("CurrentPlayer", -1), 2);
        EXPECT_FALSE(store->saving());
        EXPECT_THAT(log.problems(), ElementsAre(AllOf(HasSubstr("preferences cannot be saved"), HasSubstr("HOME"))));
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
    EXPECT_FALSE(fs::exists("/Pillarleap/Pillarleap")) << "SDL's folder under an empty XDG_DATA_HOME";
    EXPECT_FALSE(fs::exists("/pillarleap"));
}

class LegacyStoreMove : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(base.path().empty()); }

    std::unique_ptr<SqlitePrefStore> openDefault() { return SqlitePrefStore::openDefault(log, gameNames); }
    // A store as an older version left it, its last value in the log only
    // (copied while the store was open, as after a crash).
    void makeLegacyStore(int currentPlayer) {
        testing::TempDir scratch;
        const fs::path file = scratch.path() / "prefs.sqlite3";
        {
            testing::QuietLog quiet;
            auto store = SqlitePrefStore::open(file.string(), quiet);
            store->setInt("GameHighScore", 100);
            store->setInt("CurrentPlayer", currentPlayer);
            fs::create_directories(legacy.parent_path());
            fs::copy_file(file, legacy);
            fs::copy_file(file.string() + "-wal", legacy.string() + "-wal");
        }
    }

    testing::TempDir base;
    Environment env{base.path().string(), "/nonexistent-home"};
    fs::path current = base.path() / "pillarleap" / "prefs.sqlite3";
    fs::path legacy = base.path() / "Pillarleap" / "Pillarleap" / "prefs.sqlite3";
    testing::QuietLog log;
};

TEST_F(LegacyStoreMove, AnOldStoreIsMovedOnceWithWhatItsLogHeld) {
    makeLegacyStore(3);
    {
        auto store = openDefault();
        EXPECT_EQ(store->path(), current.string()) << ::testing::PrintToString(log.problems());
        EXPECT_TRUE(store->saving());
        EXPECT_EQ(store->getInt("GameHighScore", -1), 100);
        EXPECT_EQ(store->getInt("CurrentPlayer", -1), 3) << "the value in the log was lost";
        store->setInt("CurrentPlayer", 4);
    }
    EXPECT_FALSE(fs::exists(base.path() / "Pillarleap")) << "the emptied old folders stay";
    // Later starts use the new place; an old file appearing again is left alone.
    makeLegacyStore(9);
    EXPECT_EQ(openDefault()->getInt("CurrentPlayer", -1), 4);
    EXPECT_TRUE(fs::exists(legacy));
    EXPECT_THAT(log.problems(), IsEmpty());
}

// When the move cannot happen (here a file where the new folder goes) the
// old store is used where it is, with one warning.
TEST_F(LegacyStoreMove, AStoreThatCannotMoveIsUsedWhereItIs) {
    makeLegacyStore(5);
    std::ofstream(base.path() / "pillarleap") << "in the way";
    {
        auto store = openDefault();
        EXPECT_EQ(store->path(), legacy.string());
        EXPECT_EQ(store->getInt("CurrentPlayer", -1), 5);
        EXPECT_TRUE(store->saving());
    }
    EXPECT_THAT(log.problems(),
                ElementsAre(AllOf(HasSubstr("cannot move " + legacy.string()), HasSubstr("using it where it is"))));
}

// Another program with the old file open (an older copy of the game still
// running): moving it would part the file from the log that program writes.
TEST_F(LegacyStoreMove, AnOldStoreOpenElsewhereStaysWhereItIs) {
    makeLegacyStore(6);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(legacy.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto store = openDefault();
        EXPECT_EQ(store->path(), legacy.string());
        EXPECT_EQ(store->getInt("CurrentPlayer", -1), 6);
    }
    sqlite3_close(other);
    EXPECT_THAT(log.problems(), ElementsAre(HasSubstr("another program has it open")));
    log.clear();
    EXPECT_EQ(openDefault()->path(), current.string()) << "the next start moves it";
    EXPECT_EQ(openDefault()->getInt("CurrentPlayer", -1), 6);
    EXPECT_THAT(log.problems(), IsEmpty());
}

}  // namespace
}  // namespace core
