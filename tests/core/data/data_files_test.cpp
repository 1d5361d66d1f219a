// The data layer: what a data path may be, for every kind of data file, from
// a folder and from a zip archive, and the caps on what a file may announce.
#include "core/data/data_files.h"

#include <SDL2/SDL_rwops.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <thread>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/anim/animation_clip.h"
#include "core/audio/audio_clip.h"
#include "core/modules/standard_modules.h"
#include "core/audio/audio_device.h"
#include "core/render/font.h"
#include "core/render/png_file.h"
#include "core/render/sprite.h"
#include "core/kernel/load_context.h"
#include "core/kernel/scene_manager.h"
#include "core/kernel/templates.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestEngine;

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the bytes can be read back as soon as this returns.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file of `size` bytes that takes no room on disk.
void writeSparse(const fs::path& path, std::uintmax_t size) {
    // resize_file needs a file that exists; growing an empty one leaves a hole that reads as
    // zeros.
    write(path, "");
    fs::resize_file(path, size);
}

// A data root beside a folder "outside" that no data path may reach.
struct DataTree {
    // Comes first because the two paths below are built from it, and members are initialised in
    // the order of declaration.
    TempDir dir{"pl-data"};
    fs::path root = dir.path() / "data";
    fs::path outside = dir.path() / "outside";

    DataTree() {
        fs::create_directories(root);
        write(outside / "secret.txt", "outside the data root");
    }
    // `<root>/<folder>/linkout.<ext>` leads outside, `big.<ext>` is past the cap.
    void plant(const std::string& folder, const std::string& ext, std::uintmax_t cap) {
        // The extension brings its own dot, or is empty as for fonts. One byte past the cap is the
        // smallest size that must be refused.
        fs::create_directories(root / folder);
        fs::create_symlink(outside / "secret.txt", root / folder / ("linkout" + ext));
        writeSparse(root / folder / ("big" + ext), cap + 1);
    }
};

// Ends each message with a newline, so an empty list gives an empty string, which a kind's load
// function returns for a file that was taken.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Every kind of data file, loaded by the name or path that its own field
// gives; returns all that was reported, or "" when the file was taken.
struct Kind {
    // Shown in the failure trace to tell which kind of file a case belongs to.
    const char* label;
    const char* folder;  // where its files live
    // Includes the dot; empty for fonts, whose planted files have no extension.
    const char* ext;
    // The largest size that is still accepted, in bytes.
    std::uintmax_t cap;
    // Tries to load the named file through the engine; a text that is not empty means it was
    // refused.
    std::function<std::string(TestEngine&, const std::string& name)> load;
};

// Loads a scene of one object with one component whose given field holds the name, so an error in
// that field is reported under /objects/0/components/0/. The name is pasted into the JSON as it is
// and must not contain quotes or backslashes.
std::string throughScene(TestEngine& t, const std::string& component, const std::string& field, const std::string& name) {
    const std::string json = R"({"objects": [{"name": "Holder", "components": [{"type": ")" + component + R"(", ")" +
                             field + R"(": ")" + name + R"("}]}]})";
    if (t->scenes().loadFromJson("Bad", json, "scenes/Bad.json")) return "";
    return joined(t->scenes().lastErrors());
}

const std::vector<Kind>& kinds() {
    // Built once, at the first call, and shared by later ones; the load functions capture nothing
    // and work on the engine handed to them.
    static const std::vector<Kind> all = {
        {"scene list entry", "scenes", ".json", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& name) {
             // A bad path may be reported when the project is read or only when the scene is
             // loaded, so both steps run and the errors of both are returned.
             const std::string project = R"({"scenes": [{"name": "Odd", "file": ")" + name + R"("}]})";
             auto errors = t->scenes().loadProjectJson(project, "project.json");
             if (errors.empty() && t->scenes().loadNow("Odd")) return std::string();
             return joined(errors) + joined(t->scenes().lastErrors());
         }},
        {"template", "templates", ".json", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& name) {
             // The context collects the errors of the lookup, and names the scene file that is
             // said to ask for the template.
             core::LoadContext ctx(t.engine(), "scenes/Bad.json");
             return t->templates().find(name, &ctx) ? std::string() : joined(ctx.errors());
         }},
        {"animation clip", "anims", ".json", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& name) { return throughScene(t, "Animation", "clip", name); }},
        {"picture", "sprites", ".png", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& name) { return throughScene(t, "SpriteRenderer", "sprite", name); }},
        {"sound", "sounds", ".wav", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& name) { return throughScene(t, "AudioSource", "clip", name); }},
        {"font", "fonts", "", core::maxFontFileBytes,
         [](TestEngine& t, const std::string& path) {
             // A log of its own: the engine's says "no font" only once.
             core::Log log;
             // An empty sink keeps the lines off the console; they are still stored and read back
             // below.
             log.setSink({});
             // A failed load still gives a font object, so failure shows in empty() and the reason
             // only in the log.
             auto font = core::Font::loadFromData(t->files(), path, log, {});
             std::string all;
             for (const auto& line : log.lines()) all += line.text + "\n";
             return font->empty() ? all : std::string();
         }},
        {"button path list", "lists", ".txt", core::maxDataFileBytes,
         [](TestEngine& t, const std::string& path) {
             core::DataRead r = t->files().read(path);
             return r ? std::string() : r.error;
         }},
    };
    return all;
}

// What a kind's field holds to reach `file` of its folder: a bare name for
// kinds that add folder and extension themselves, a data path for the others.
std::string fieldFor(const Kind& k, const std::string& stem) {
    // For example "linkout" becomes "scenes/linkout.json" for a scene but stays "linkout" for a
    // picture.
    const std::string folder = k.folder;
    if (folder == "scenes" || folder == "fonts" || folder == "lists") return folder + "/" + stem + k.ext;
    return stem;
}

TEST(DataPaths, EveryKindRefusesAbsoluteStepUpLinkOutAndTooLarge) {
    for (const Kind& k : kinds()) {
        // Each kind gets a data tree and an engine of its own, so nothing loaded or reported for
        // one kind can affect the next.
        DataTree tree;
        tree.plant(k.folder, k.ext, k.cap);
        core::EngineConfig config;
        config.dataRoot = tree.root;
        TestEngine t(std::move(config));
        core::StandardModules modules;
        // The null device lets the sound case run on a machine without audio output.
        modules.audioDevice = core::AudioDevice::openNull(t->log());
        core::installStandardModules(t.engine(), std::move(modules));

        // Has no extension, since kinds that take a bare name add theirs; the cases for full paths
        // append ".txt" to reach the file that exists.
        const std::string secret = (tree.outside / "secret").string();
        // Tells the two sorts of kind apart by whether fieldFor() leaves a name unchanged. It
        // decides how many steps up are needed: a bare name is looked up inside its folder and
        // takes two, a path from the data root takes one.
        const bool bareName = fieldFor(k, "x") == "x";
        const struct {
            const char* what;
            std::string field;
            const char* phrase;
        } cases[] = {
            {"absolute", bareName ? secret : secret + ".txt", "absolute"},
            {"step up", bareName ? "../../outside/secret" : "../outside/secret.txt", ".."},
            {"link out", fieldFor(k, "linkout"), "leads out of the data root"},
            {"too large", fieldFor(k, "big"), "cap"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.label) + ", " + c.what + ": " + c.field);
            // Drops the lines of the case before, so that each case starts with an empty log.
            t->log().clear();
            const std::string reported = k.load(t, c.field);
            ASSERT_FALSE(reported.empty()) << "it was loaded";
            // Names without folders (templates, sounds) refuse a path as a name.
            const bool refusedAsName = reported.find("is not a") != std::string::npos;
            // A refusal as a name will do for the other cases, but not for "link out", the one
            // case that begins with 'l': its field is a plain name, so the link itself must be the
            // reason given.
            EXPECT_TRUE(reported.find(c.phrase) != std::string::npos || (refusedAsName && c.what[0] != 'l'))
                << reported;
            // This is the text of the outside file. The refusal is worded "leads out of the data
            // root", so the two cannot be confused.
            EXPECT_EQ(reported.find("outside the data root\n"), std::string::npos) << "the file was read: " << reported;
            const std::string folder = k.folder;
            // These three kinds are loaded through a component's field, so their errors must point
            // to that field in the scene.
            if (folder == "anims" || folder == "sprites" || folder == "sounds") {
                EXPECT_NE(reported.find("scenes/Bad.json: /objects/0/components/0/"), std::string::npos)
                    << "the error names the file and the field: " << reported;
            }
            if (folder == "scenes") {
                EXPECT_NE(reported.find("project.json: /scenes/0"), std::string::npos)
                    << "the error names the file and the field: " << reported;
            }
        }
    }
}

// A leading "./", doubled slashes and "." steps are dropped, so one file has one spelling. Empty
// paths, absolute paths, drive letters, backslashes and the listed paths that step above the root
// are refused with a reason.
TEST(DataPaths, NormalFormsAndRefusals) {
    const struct {
        const char* given;
        const char* normal;  // nullptr: refused
    } cases[] = {
        {"scenes/Game.json", "scenes/Game.json"},
        {"./Assets/Advertising - 2017-18/NativeADButtonPath.txt", "Assets/Advertising - 2017-18/NativeADButtonPath.txt"},
        {"sprites//ui/./bar.png", "sprites/ui/bar.png"},
        {"", nullptr},
        {".", nullptr},
        {"/etc/passwd", nullptr},
        {"C:/game/data", nullptr},
        {"sprites\\bar.png", nullptr},
        {"sprites/../../x", nullptr},
        {"..", nullptr},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const auto normal = core::normaliseDataPath(c.given, refusal);
        if (c.normal) {
            ASSERT_TRUE(normal) << c.given << ": " << refusal;
            EXPECT_EQ(*normal, c.normal);
        } else {
            EXPECT_FALSE(normal) << c.given << " was taken as " << normal.value_or("");
            EXPECT_FALSE(refusal.empty());
        }
    }
    std::string refusal;
    // The length is given because the string would otherwise end at the zero byte and arrive as
    // plain "a".
    EXPECT_FALSE(core::normaliseDataPath(std::string("a\0b", 3), refusal));
}

TEST(DataPaths, LinksInsideTheRootAreFollowedAndDevicesRefused) {
    DataTree tree;
    write(tree.root / "real" / "list.txt", "A/B\n");
    // A relative target is resolved from the folder of the link, here the root, and so stays
    // inside.
    fs::create_symlink("real/list.txt", tree.root / "alias.txt");
    fs::create_symlink("/dev/zero", tree.root / "zero.txt");
    // The pipe lies inside the root, so only its file type can rule it out. Opening a pipe for
    // reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((tree.root / "pipe.txt").c_str(), 0600), 0);
    std::string error;
    auto files = core::DataFiles::open(tree.root.string(), error);
    ASSERT_TRUE(files) << error;

    core::DataRead alias = files->read("alias.txt");
    EXPECT_TRUE(alias) << alias.error;
    EXPECT_EQ(alias.bytes, "A/B\n");
    core::DataRead zero = files->read("zero.txt");
    EXPECT_FALSE(zero);
    EXPECT_NE(zero.error.find("leads out of the data root"), std::string::npos) << zero.error;
    core::DataRead pipe = files->read("pipe.txt");
    EXPECT_FALSE(pipe);
    EXPECT_NE(pipe.error.find("not a regular file"), std::string::npos) << pipe.error;
    core::DataRead folder = files->read("real");
    EXPECT_NE(folder.error.find("is a folder"), std::string::npos) << folder.error;
    core::DataRead none = files->read("none.txt");
    // The missing flag is for a file that is not there, as opposed to one that is there but
    // refused; the error gives the full path that was tried.
    EXPECT_TRUE(none.missing);
    EXPECT_NE(none.error.find(tree.root.string() + "/none.txt"), std::string::npos) << none.error;
}

TEST(DataPaths, LinkCyclesAndLinksThroughFoldersEndWithAReason) {
    DataTree tree;
    write(tree.root / "real" / "list.txt", "A/B\n");
    // The two links point at each other, so following them never reaches a file; the read has to
    // give up after a limited number of links.
    fs::create_symlink("b.txt", tree.root / "a.txt");
    fs::create_symlink("a.txt", tree.root / "b.txt");
    fs::create_symlink("real", tree.root / "alias");
    // The path asked for below, "up/secret.txt", has no ".." in it. The way out is in a folder on
    // the path, so checking the text of the path or its last part alone would not find it.
    fs::create_symlink("../outside", tree.root / "up");
    std::string error;
    auto files = core::DataFiles::open(tree.root.string(), error);
    ASSERT_TRUE(files) << error;
    const core::DataRead cycle = files->read("a.txt");
    EXPECT_NE(cycle.error.find("too many links"), std::string::npos) << cycle.error;
    EXPECT_EQ(files->read("alias/list.txt").bytes, "A/B\n");
    const core::DataRead up = files->read("up/secret.txt");
    EXPECT_NE(up.error.find("leads out of the data root"), std::string::npos) << up.error;
    // A file that a read would refuse counts as not existing, even though the link leads to a real
    // one.
    EXPECT_FALSE(files->exists("up/secret.txt"));
    EXPECT_TRUE(files->exists("alias/list.txt"));
}

// One helper thread puts, in a loop, a link that leads out of the root and a
// FIFO in the place of a data file, and the file back, each by an atomic
// rename, while reads of it go on: a read either gets the file or refuses,
// never reads the outside file nor quotes it, and never blocks.
TEST(DataPaths, AFileSwappedForALinkOrAFifoWhileItIsReadIsNeverReadOutsideNorBlocks) {
    DataTree tree;
    const fs::path file = tree.root / "scenes" / "Game.json";
    write(file, R"({"objects": []})");
    const fs::path regular = tree.root / "scenes" / ".regular";
    const fs::path link = tree.root / "scenes" / ".link";
    const fs::path fifo = tree.root / "scenes" / ".fifo";
    std::string error;
    auto files = core::DataFiles::open(tree.root.string(), error);
    ASSERT_TRUE(files) << error;

    std::atomic<bool> stop{false};
    // Counted up by the reading loop and watched by the watchdog, which takes a number that stands
    // still as a blocked read.
    std::atomic<long> reads{0};
    std::thread swapper([&] {
        // The calls that take an error code do not throw; an exception leaving this thread would
        // end the whole test program.
        std::error_code ec;
        for (int round = 0; !stop; ++round) {
            // Rounds 0, 1 and 2 put the link, the pipe and the regular file in place, and round 3
            // starts again with the link.
            switch (round % 3) {
            case 0: fs::create_symlink(tree.outside / "secret.txt", link, ec); fs::rename(link, file, ec); break;
            case 1: ::mkfifo(fifo.c_str(), 0600); fs::rename(fifo, file, ec); break;
            default: write(regular, R"({"objects": []})"); fs::rename(regular, file, ec); break;
            }
        }
    });
    // A read that blocks would hold this test for good: a watchdog ends it.
    std::thread watchdog([&] {
        // No count can equal -1, so the first look is never taken for a standstill.
        long seen = -1;
        for (int quiet = 0; !stop; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            const long now = reads.load();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
            // 50 looks in a row without a new read, 100 ms apart, make the 5 s. Each finished read
            // between two looks sets the count back to 0.
            if (quiet >= 50) {
                std::fprintf(stderr, "a read of a swapped data file blocked for 5 s\n");
                // The blocked thread cannot be joined or interrupted, so the process ends at once
                // without running destructors.
                std::_Exit(1);
            }
        }
    });
    int taken = 0, refused = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        const core::DataRead r = files->read("scenes/Game.json");
        ++reads;
        if (r) {
            ++taken;
            ASSERT_EQ(r.bytes, R"({"objects": []})") << "read from outside the data root";
        } else {
            ++refused;
            // Even a refusal must not carry the outside file's text, for example as part of a
            // parse message.
            ASSERT_EQ(r.error.find("outside the data root"), std::string::npos) << "quotes the outside file: " << r.error;
        }
    }
    // Both helper loops test this flag, so it has to be set before the joins or they would wait
    // for ever.
    stop = true;
    swapper.join();
    watchdog.join();
    // At least one read of each outcome shows that the swaps really happened while reading;
    // otherwise the loop would have proved nothing.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

// The places an installed game looks for its data: the first usable one is
// taken, and with none the search says every place it tried, never taking
// the "data" of the folder the game was started from.
TEST(DataSearch, TheFirstUsablePlaceIsTakenAndWithNoneEveryPlaceTriedIsSaid) {
    DataTree tree;
    write(tree.root / "project.json", R"({"scenes": ["Only"]})");
    // A folder that exists but has no project.json, which must not count as a usable place.
    fs::create_directories(tree.dir.path() / "empty");
    const std::string missing = (tree.dir.path() / "missing").string();
    const std::string empty = (tree.dir.path() / "empty").string();
    const std::string cut = (tree.dir.path() / "cut.zip").string();
    write(cut, "not an archive");

    const core::DataSearch none = core::findDataRoot({missing, empty, cut});
    EXPECT_FALSE(none.root) << *none.root;
    // The places tried are listed in the order given, including the file that is no archive.
    EXPECT_EQ(none.looked, (std::vector<std::string>{missing, empty, cut}));

    const core::DataSearch found = core::findDataRoot({missing, tree.root.string(), empty});
    ASSERT_TRUE(found.root);
    EXPECT_EQ(*found.root, tree.root.string());
    // The search stops at the first usable place, so "empty", which comes after it, is not among
    // those looked at.
    EXPECT_EQ(found.looked, (std::vector<std::string>{missing, tree.root.string()}));

    EXPECT_FALSE(core::findDataRoot({}).root) << "no place given, none taken (not ./data)";
}

// A zip archive written entry by entry; a link is stored as Info-ZIP does,
// with the Unix link type in the external attributes.
class Archive {
public:
    // The two flags together start a new, empty archive even if the file already exists.
    explicit Archive(fs::path path) : path_(std::move(path)) {
        int code = 0;
        zip_ = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    }
    // Runs when close() was not reached or failed: it frees the handle without writing the
    // archive.
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }
    // For a link, the bytes are the path it points to.
    void add(const std::string& name, const std::string& bytes, bool link = false) {
        // libzip does not copy the buffer, and the final 0 below tells it not to free it either,
        // so the list owns the bytes until the archive is closed.
        texts_.push_back(bytes);
        zip_source_t* src = zip_source_buffer(zip_, texts_.back().data(), texts_.back().size(), 0);
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << zip_strerror(zip_);
        // Unix modes in octal: 0120777 is a symbolic link, 0100644 a regular file. They go into
        // the upper 16 bits of the external attributes, hence the shift.
        const zip_uint32_t mode = link ? 0120777 : 0100644;
        zip_file_set_external_attributes(zip_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    void close() {
        ASSERT_EQ(zip_close(zip_), 0) << zip_strerror(zip_);
        // A successful zip_close frees the handle, so it is cleared to keep the destructor from
        // discarding it again.
        zip_ = nullptr;
    }

private:
    fs::path path_;
    zip_t* zip_ = nullptr;
    std::list<std::string> texts_;  // libzip reads them at close: they must not move
};

TEST(DataArchive, ReadsTheTreeFollowsInsideLinksAndRefusesTheRest) {
    TempDir dir("pl-zip");
    const fs::path path = dir.path() / "game-data.zip";
    {
        Archive a(path);
        a.add("project.json", R"({"scenes": ["Only"]})");
        a.add("lists/real.txt", "A/B\n");
        // Stored with a target relative to its own folder, so it resolves to lists/real.txt.
        a.add("lists/alias.txt", "real.txt", true);
        a.add("lists/up.txt", "../../etc/passwd", true);
        a.add("lists/abs.txt", "/etc/passwd", true);
        a.add("lists/big.txt", std::string(core::maxDataFileBytes + 1, 'x'));
        // The entries are written to disk only here, which must come before the archive is opened
        // for reading.
        a.close();
    }
    std::string error;
    auto files = core::DataFiles::open(path.string(), error);
    ASSERT_TRUE(files) << error;
    EXPECT_TRUE(files->exists("project.json"));
    EXPECT_TRUE(files->exists("./lists/real.txt"));
    // The entry project.json exists, but the step up is refused before any lookup could find it.
    EXPECT_FALSE(files->exists("../project.json"));

    EXPECT_EQ(files->read("lists/alias.txt").bytes, "A/B\n");
    const struct {
        const char* path;
        const char* phrase;
        // True just for the entry that is not there; the refused ones exist or are not valid
        // paths, and must not be reported as absent.
        bool missing;
    } refused[] = {
        {"lists/up.txt", "leads out of the data root", false},
        {"lists/abs.txt", "leads out of the data root", false},
        {"lists/big.txt", "cap", false},
        {"lists", "is a folder", false},
        {"lists/none.txt", "no such file in the archive", true},
        {"/project.json", "absolute", false},
    };
    for (const auto& c : refused) {
        core::DataRead r = files->read(c.path);
        EXPECT_FALSE(r) << c.path;
        EXPECT_EQ(r.missing, c.missing) << c.path;
        EXPECT_NE(r.error.find(c.phrase), std::string::npos) << c.path << ": " << r.error;
        EXPECT_NE(r.error.find(path.string() + ":"), std::string::npos) << "names the archive: " << r.error;
    }
}

// The bytes of a file.
std::string slurp(const fs::path& path) {
    // Binary mode keeps the bytes as they are, which matters because the result is patched and
    // written back.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `value` as 4 little-endian bytes at `at`.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    // The lowest byte comes first: 5 is stored as 05 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A reader for long music: a folder's file is read where it lies (what is
// written to it later is read too), an archive's entry from its bytes; both
// under the same refusals as a whole read.
TEST(DataReader, ReadsAFolderInPlaceAndAnArchiveFromItsBytesUnderTheSameRules) {
    TempDir dir("pl-reader");
    const fs::path folder = dir.path() / "data";
    write(folder / "sounds/long.wav", "first part;");
    // A link may be made before its target exists; the outside file is written on the next line.
    fs::create_symlink(dir.path() / "outside.txt", folder / "sounds/out.wav");
    write(dir.path() / "outside.txt", "outside");
    const fs::path zipPath = dir.path() / "game-data.zip";
    {
        Archive a(zipPath);
        a.add("sounds/long.wav", "first part;");
        a.close();
    }
    // Reads up to 64 bytes, more than either expected text, cuts the string to the number really
    // read and closes the reader, which belongs to the caller.
    auto readAll = [](SDL_RWops* rw) {
        std::string bytes(64, '\0');
        bytes.resize(SDL_RWread(rw, bytes.data(), 1, bytes.size()));
        SDL_RWclose(rw);
        return bytes;
    };
    for (const fs::path& root : {folder, zipPath}) {
        SCOPED_TRACE(root.string());
        std::string error;
        auto files = core::DataFiles::open(root.string(), error);
        ASSERT_TRUE(files) << error;
        SDL_RWops* rw = files->openReader("sounds/long.wav", core::maxDataFileBytes, error);
        ASSERT_TRUE(rw) << error;
        const bool inPlace = root == folder;
        // Appended after the reader was opened: the folder's reader must see the new text, while
        // the archive's keeps the entry as it was.
        if (inPlace) std::ofstream(folder / "sounds/long.wav", std::ios::app) << " written later";
        EXPECT_EQ(readAll(rw), inPlace ? "first part; written later" : "first part;");

        for (const char* refused : {"../outside.txt", "/etc/passwd", "sounds/out.wav", "sounds/none.wav"}) {
            // Emptied so that the message of the refusal before cannot pass for one of this call.
            error.clear();
            EXPECT_EQ(files->openReader(refused, core::maxDataFileBytes, error), nullptr) << refused;
            EXPECT_FALSE(error.empty()) << refused;
        }
        error.clear();
        // The file holds at least 11 bytes, so a cap of 4 has to refuse it before a reader is
        // handed out.
        EXPECT_EQ(files->openReader("sounds/long.wav", 4, error), nullptr) << "past the cap";
        EXPECT_FALSE(error.empty());
    }
}

TEST(DataArchive, LinkCyclesLongLinkTargetsAndEntriesHoldingMoreThanTheyDeclareAreNamed) {
    TempDir dir("pl-zip");
    const fs::path path = dir.path() / "game-data.zip";
    {
        Archive a(path);
        a.add("lists/a.txt", "b.txt", true);
        a.add("lists/b.txt", "a.txt", true);
        a.add("lists/self.txt", "self.txt", true);
        // A target past 4096 bytes whose first 4096 name a folder of the archive.
        a.add("lists/long.txt", "sub" + std::string(4094, '/') + "x.txt", true);
        a.add("lists/sub/x.txt", "A/B\n");
        a.close();
    }
    std::string error;
    auto files = core::DataFiles::open(path.string(), error);
    ASSERT_TRUE(files) << error;
    const struct {
        const char* path;
        const char* phrase;
    } cases[] = {
        {"lists/a.txt", "too many links in a row"},
        {"lists/self.txt", "too many links in a row"},
        {"lists/long.txt", "a link whose target is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        const core::DataRead r = files->read(c.path);
        EXPECT_FALSE(r) << c.path;
        EXPECT_NE(r.error.find(c.phrase), std::string::npos) << c.path << ": " << r.error;
        // A mention of a folder would mean that the long target was cut and the shortened path
        // followed.
        EXPECT_EQ(r.error.find("folder"), std::string::npos) << c.path << ": " << r.error;
    }

    // A stored entry whose headers declare 5 of the 20 bytes it holds.
    const fs::path shortEntry = dir.path() / "short.zip";
    {
        int code = 0;
        zip_t* z = zip_open(shortEntry.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // The buffer is not copied, so it has to live until zip_close; one less than its size
        // leaves out the closing zero byte.
        static const char json[] = R"({"scenes": ["Only"]})";
        zip_source_t* src = zip_source_buffer(z, json, sizeof json - 1, 0);
        const zip_int64_t index = zip_file_add(z, "project.json", src, 0);
        // Stored without compression, the entry keeps its 20 bytes as they are, and only the
        // declared length has to be changed.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string bytes = slurp(shortEntry);
    // These signatures mark the entry's own header and its record in the central directory; the
    // length is kept in both.
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // The uncompressed size lies 22 bytes into the local header and 24 bytes into the central
    // record. Both are set to 5, so the headers agree with each other but not with the data.
    put32(bytes, local + 22, 5);
    put32(bytes, central + 24, 5);
    write(shortEntry, bytes);
    auto cut = core::DataFiles::open(shortEntry.string(), error);
    // Opening succeeds, since the directory can still be read; the mismatch has to be found when
    // the entry is read.
    ASSERT_TRUE(cut) << error;
    const core::DataRead r = cut->read("project.json");
    EXPECT_FALSE(r) << "taken as " << r.bytes;
    EXPECT_NE(r.error.find("damaged in the archive"), std::string::npos) << r.error;
}

TEST(DataArchive, DamagedOrMissingArchivesSayWhyAtTheFirstRead) {
    TempDir dir("pl-zip");
    const fs::path good = dir.path() / "good.zip";
    {
        Archive a(good);
        a.add("project.json", std::string(4000, 'p'));
        a.close();
    }
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A zip keeps its directory at the end, so the first half alone has lost it.
    write(dir.path() / "cut.zip", bytes.substr(0, bytes.size() / 2));
    write(dir.path() / "text.zip", "not an archive at all");
    for (const std::string name : {"cut.zip", "text.zip", "absent.zip"}) {
        const std::string root = (dir.path() / name).string();
        std::string error;
        EXPECT_FALSE(core::DataFiles::open(root, error)) << name;
        EXPECT_NE(error.find(root), std::string::npos) << error;
        // Always gives an object to read from. Since it could not open the root, each read fails
        // with the same reason that open() gave.
        auto files = core::DataFiles::openOrExplain(root);
        core::DataRead r = files->read("project.json");
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find(error), std::string::npos) << r.error;
    }
}

TEST(DataDiagnostics, ReachThePlatformLogAfterTheGamesSwitchIsOff) {
    DataTree tree;
    write(tree.root / "project.json", R"({"scenes": ["Menu", "Game"]})");
    // The component type does not exist, so loading this scene fails and produces a message to
    // look for.
    write(tree.root / "scenes" / "Game.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    core::EngineConfig config;
    config.dataRoot = tree.root;
    TestEngine t(std::move(config));
    std::vector<std::string> shown;
    t->log().setSink([&](core::LogLevel, std::string_view text) { shown.emplace_back(text); });
    // The project has to be loaded first, so that loadNow() knows the scene by name and fails on
    // its content instead.
    ASSERT_TRUE(t->scenes().loadProject().empty());

    // From here on the game's own info line is held back, while the load errors and the warnOnce()
    // line must still reach the sink.
    t->log().setEnabled(false);  // as the ad manager does at its set-up
    t->log().info("a line of the game's own");
    EXPECT_FALSE(t->scenes().loadNow("Game"));
    t->log().warnOnce("font", "no font found");
    const std::string all = joined(shown);
    EXPECT_EQ(all.find("a line of the game's own"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes/Game.json"), std::string::npos) << all;
    EXPECT_NE(all.find("Scene \"Game\" was not loaded"), std::string::npos) << all;
    EXPECT_NE(all.find("no font found"), std::string::npos) << all;
}

// Builds the start of a PNG: the signature, then the header chunk with its length of 13, both
// sizes with the highest byte first, and a checksum. No picture data follows, only zeros, so a
// refusal has to rest on the announced size.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    // The lengths are given because the text contains zero bytes, at which a plain string would
    // end.
    std::string h = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>((v >> shift) & 0xFF);
    h += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA, no interlace
    // The checksum covers the chunk's 4-byte type and 13 bytes of data, 17 in all, starting after
    // the 8-byte signature and the 4-byte length. It is correct, so it cannot be the reason for a
    // refusal.
    const std::uint32_t crc = SDL_crc32(0, h.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>((crc >> shift) & 0xFF);
    return h + std::string(64, '\0');
}

// Builds a WAV whose data chunk claims the given length but holds only 1024 bytes, so that the
// claim alone is tested without a large buffer.
std::string wavAnnouncing(std::uint32_t dataBytes) {
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Uncompressed, one channel, 44100 samples a second, 88200 bytes a second, 2 bytes a sample,
    // 16 bits.
    const std::string fmt = std::string("\x01\0\x01\0", 4) + le32(44100) + le32(88200) + std::string("\x02\0\x10\0", 4);
    // The 36 counts "WAVE", the format chunk and the data chunk's header: 4 + 24 + 8. For the
    // largest claim the sum wraps round: 0xFFFFFFF0 + 36 becomes 20, so the outer length looks
    // small while the inner one stays huge.
    return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + fmt + "data" + le32(dataBytes) +
           std::string(1024, '\0');
}

TEST(DataCaps, PicturesAndSoundsAnnouncingTooMuchAreRefusedBeforeDecoding) {
    // The second picture has few pixels but one long side; the third has shorter sides but
    // 16,785,409 pixels. Each limit is thus tested without the other.
    const struct {
        const char* what;
        std::uint32_t width, height;
    } pictures[] = {{"30000 a side", 30000, 30000}, {"one side too long", 8193, 1}, {"too many pixels", 4097, 4097}};
    for (const auto& p : pictures) {
        const core::PngLoadResult r = core::decodePng(pngHeader(p.width, p.height), "sprites/huge.png");
        EXPECT_FALSE(r.ok()) << p.what;
        EXPECT_NE(r.error.find("refused: it announces"), std::string::npos) << p.what << ": " << r.error;
        EXPECT_NE(r.error.find("sprites/huge.png"), std::string::npos) << r.error;
    }
    const struct {
        const char* what;
        std::uint32_t bytes;
    } sounds[] = {{"1 GiB", 1u << 30}, {"just past the cap", core::AudioClip::maxWavDataBytes + 1}, {"4 GiB", 0xFFFFFFF0u}};
    for (const auto& s : sounds) {
        // Dropping 8 bytes removes "RIFF" and the outer length, so the data begins with "WAVE";
        // the claimed data size must be refused in that form too.
        for (const std::string& wav : {wavAnnouncing(s.bytes), wavAnnouncing(s.bytes).substr(8)}) {  // also without RIFF
            SCOPED_TRACE(wav.substr(0, 4));
            const core::AudioClipResult r = core::AudioClip::decodeWav("huge", std::as_bytes(std::span(wav.data(), wav.size())));
            EXPECT_FALSE(r.ok()) << s.what;
            EXPECT_NE(r.error.find("refused"), std::string::npos) << s.what << ": " << r.error;
        }
    }
}

}  // namespace
