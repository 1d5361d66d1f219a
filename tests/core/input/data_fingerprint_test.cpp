// The data version a recording is made on: the same for a folder and a zip
// of it, changed by any data that decide a run, unchanged by what only
// shows or sounds.
#include "core/input/data_fingerprint.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/data/data_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // path -> bytes

// A small game: the project lists a scene by name and one by its file; the
// scenes name a template and a clip; the template names another; a picture,
// a sound and a file nothing names stand beside them.
Tree smallGame() {
    return {
        {"project.json", R"({"scenes": ["Menu", {"name": "Play", "file": "scenes/Level.json"}], "input": {"Jump": ["Space"]}})"},
        {"scenes/Menu.json", R"({"objects": [{"name": "Title", "components": [{"type": "Animation", "clips": ["bob"]}]}]})"},
        {"scenes/Level.json", R"({"objects": [{"name": "C", "components": [{"type": "PLPGameController", "columns": ["Column"]}]}]})"},
        {"templates/Column.json", R"({"name": "Column", "components": [{"type": "Spawner", "item": "Token"}]})"},
        {"templates/Token.json", R"({"name": "Token"})"},
        {"anims/bob.json", R"({"length": 1})"},
        {"templates/Unused.json", R"({"name": "Unused"})"},
        {"sprites/column.png", "\x89PNG not really"},
        {"sounds/jump.wav", "RIFF not really"},
    };
}

std::string fingerprintOfFolder(const Tree& tree) {
    testing_support::TempDir dir("pl-fingerprint");
    for (const auto& [path, bytes] : tree) {
        fs::create_directories((dir.path() / path).parent_path());
        std::ofstream(dir.path() / path, std::ios::binary) << bytes;
    }
    std::string error;
    auto files = core::DataFiles::open(dir.path().string(), error);
    EXPECT_TRUE(files) << error;
    return files ? core::dataFingerprint(*files) : error;
}

std::string fingerprintOfZip(const Tree& tree) {
    testing_support::TempDir dir("pl-fingerprint");
    const std::string archive = dir.file("data.zip");
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(zip, nullptr);
    if (!zip) return "no zip";
    for (const auto& [path, bytes] : tree) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(zip, path.c_str(), source, ZIP_FL_OVERWRITE), 0) << path;
    }
    EXPECT_EQ(zip_close(zip), 0);
    std::string error;
    auto files = core::DataFiles::open(archive, error);
    EXPECT_TRUE(files) << error;
    return files ? core::dataFingerprint(*files) : error;
}

TEST(DataFingerprint, AFolderAndAZipOfItAgree) {
    const std::string folder = fingerprintOfFolder(smallGame());
    EXPECT_EQ(folder.rfind("fnv1a64:", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), 8u + 16u) << folder;
    EXPECT_EQ(fingerprintOfZip(smallGame()), folder);
}

struct Change {
    const char* label;
    const char* path;
    const char* bytes;  // nullptr: the file is removed
    bool counts;        // whether the fingerprint must change
};

class ChangedData : public testing::TestWithParam<Change> {};

TEST_P(ChangedData, ChangesTheFingerprintOnlyWhereARunCouldChange) {
    const Change& c = GetParam();
    Tree changed = smallGame();
    if (c.bytes) changed[c.path] = c.bytes;
    else changed.erase(c.path);
    const std::string before = fingerprintOfFolder(smallGame()), after = fingerprintOfFolder(changed);
    if (c.counts) EXPECT_NE(after, before) << c.path;
    else EXPECT_EQ(after, before) << c.path;
}

const Change changes[] = {
    {"TheProject", "project.json", R"({"scenes": ["Menu"]})", true},
    {"ASceneByName", "scenes/Menu.json", R"({"objects": []})", true},
    {"ASceneByItsFile", "scenes/Level.json", R"({"objects": []})", true},
    {"ATemplateAScenePlaces", "templates/Column.json", R"({"name": "Column", "components": []})", true},
    {"ATemplateATemplateNames", "templates/Token.json", R"({"name": "Token", "active": false})", true},
    {"AClip", "anims/bob.json", R"({"length": 2})", true},
    {"AClipLost", "anims/bob.json", nullptr, true},
    {"ATemplateNothingNames", "templates/Unused.json", R"({"name": "Unused", "active": false})", false},
    {"APicture", "sprites/column.png", "\x89PNG another", false},
    {"ASound", "sounds/jump.wav", "RIFF another", false},
};

INSTANTIATE_TEST_SUITE_P(Data, ChangedData, testing::ValuesIn(changes),
                         [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.label); });

}  // namespace
