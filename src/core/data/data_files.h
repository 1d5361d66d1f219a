// DataFiles: the one way into the game's data (project file, scenes,
// templates, clips, pictures, fonts, sounds, the native-ad button list).
//
//   auto files = DataFiles::open("data", error);          // a folder
//   auto files = DataFiles::open("game-data.zip", error); // the same tree in one archive
//   DataRead r = files->read("scenes/Game.json");
//   if (!r) log.error(r.error);                            // names the file and why
//
// Every read goes through SDL's file API or the archive, never through a
// path the rest of the engine builds: on Android the data sits inside the
// APK, where only SDL_RWFromFile with a relative path reaches it (an empty
// root means exactly that). This is also the one place that decides what a
// data path may be (see normaliseDataPath): absolute paths, ".." steps, and
// links that lead out of the data root are refused, as are files larger
// than the cap of their kind, so a scene naming "/dev/zero" or a link to it
// is an error, never an unbounded read.
//
// Not thread-safe for one instance across threads without care: reads of a
// folder are independent, reads of an archive take its lock.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RWops;

namespace core {

// Caps on what one data file may hold. A file past its cap is refused before
// it is read whole.
inline constexpr std::size_t maxDataFileBytes = 16u << 20;  // scenes, clips, pictures, sounds, lists
inline constexpr std::size_t maxFontFileBytes = 64u << 20;  // CJK fonts are large

// The result of a read: the file's bytes, or an error naming the file.
struct DataRead {
    std::string bytes;
    std::string error;
    bool missing = false;  // the path is acceptable but nothing is there
    explicit operator bool() const { return error.empty(); }
};

// The path as the data root knows it ("scenes/Game.json"): "." steps and
// repeated separators dropped. nullopt, with the reason in `refusal`, for an
// empty or absolute path, a ".." step, a backslash or a NUL byte.
std::optional<std::string> normaliseDataPath(std::string_view given, std::string& refusal);

class DataFiles {
public:
    // A folder, or a file ending in ".zip" holding the same tree at its top.
    // nullptr with `error` filled when the root cannot be used.
    static std::shared_ptr<DataFiles> open(const std::string& root, std::string& error);
    // As open, but a root that cannot be used still gives a DataFiles, whose
    // every read fails with the reason: an engine made over a missing folder
    // reports it at the first read, where a file name goes with it.
    static std::shared_ptr<DataFiles> openOrExplain(const std::string& root);

    virtual ~DataFiles() = default;

    // The root as it was given, for messages.
    const std::string& root() const { return root_; }
    // How a file of this root is named in messages ("data/scenes/Game.json").
    std::string describe(std::string_view path) const;

    // The file's bytes, refused past `cap`. The error names the file.
    DataRead read(std::string_view path, std::size_t cap = maxDataFileBytes);
    // Whether an acceptable path names a file here (a refused one does not).
    bool exists(std::string_view path);
    // The file as an SDL stream over its bytes, which the stream owns: for
    // SDL_image, SDL_ttf and SDL's WAV reader. nullptr with `error` filled.
    // Close it with SDL_RWclose (or hand it over with freesrc = 1).
    SDL_RWops* openStream(std::string_view path, std::size_t cap, std::string& error);
    // The file as an SDL stream that reads it where it lies, a little at a
    // time (long music), under the same path rules and cap: a folder's file
    // or the APK's asset itself. Where the data cannot be read in place (an
    // archive) the stream holds the file's bytes, as openStream. nullptr
    // with `error` filled. Close it with SDL_RWclose.
    SDL_RWops* openReader(std::string_view path, std::size_t cap, std::string& error);

    // The file as a path on disk that another program (the system's browser)
    // can open, under the same path rules and caps as read(): the file itself
    // when the data is a folder on disk; otherwise (an archive, the APK's
    // assets) a copy extracted into a temporary folder made for this
    // DataFiles, readable only by the player. The copies stay after the game
    // exits, since the program that opens them may read them later.
    // nullopt with `error` naming the file.
    std::optional<std::string> fileOnDisk(std::string_view path, std::string& error);
    // The app's name as a folder name, which the temporary folder of
    // fileOnDisk's copies starts with ("<name>-pages-XXXXXX"; "pages-XXXXXX"
    // with none), so a player can tell whose it is. Before the first copy.
    void nameCopiesAfter(std::string appFolderName);

protected:
    explicit DataFiles(std::string root) : root_(std::move(root)) {}
    // `path` is already normalised. Fills `out` or returns the reason it cannot.
    virtual DataRead readNormalised(const std::string& path, std::size_t cap) = 0;
    virtual bool existsNormalised(const std::string& path) = 0;
    // A stream reading the file in place; nullptr (and no error) where the
    // data cannot be read in place, so its bytes are read whole.
    virtual SDL_RWops* readerNormalised(const std::string& /*path*/, std::size_t /*cap*/, std::string& /*error*/) {
        return nullptr;
    }
    // The checked disk path of a file in a folder on disk; nullopt (and no
    // error) where the data is not files on disk, so a copy is extracted.
    virtual std::optional<std::string> diskPathNormalised(const std::string& /*path*/, std::string& /*error*/) {
        return std::nullopt;
    }

private:
    std::string root_;
    std::mutex extractMutex_;
    std::string extractFolder_;  // made on the first extraction
    std::string copiesPrefix_;   // what its name starts with
};

// Where the game's data was found among the places it may be installed in.
struct DataSearch {
    std::optional<std::string> root;  // the first place holding a usable project.json
    std::vector<std::string> looked;  // every place tried, in order, up to the one found
};
// The first of `places` that opens as a data root with a project.json in it.
// Only the places given are tried: a game never falls back on the folder it
// was started from, whose "data" may be anything.
DataSearch findDataRoot(const std::vector<std::string>& places);

// An SDL stream over `bytes`, which it owns and frees when closed.
SDL_RWops* streamOwning(std::string bytes);

}  // namespace core
