#include "core/data/data_files.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/internal/data_files_internal.h"
#include "core/util/quoted.h"

namespace core {

namespace fs = std::filesystem;

using namespace data_internal;

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

#ifdef O_PATH
constexpr int stepFlags = O_PATH;  // a folder step needs no read permission, only passage
#else
constexpr int stepFlags = O_RDONLY;
#endif


// The data path a link's target names, seen from the folder `parent` (a data
// path, "" for the root); `root` is the data root as the system names it, so
// that an absolute target inside it is understood. nullopt when it leads out.
std::optional<std::string> resolveLinkTarget(std::string_view parent, std::string_view target, std::string_view root) {
    if (target.empty()) return std::nullopt;
    if (target.front() == '/') {
        if (root.empty() || target.size() <= root.size() + 1 || target.substr(0, root.size()) != root ||
            target[root.size()] != '/')
            return std::nullopt;
        parent = {};
        target.remove_prefix(root.size() + 1);
    }
    return joinBeneath(parent, target);
}

// A folder on disk, or with an empty root the APK's assets on Android.
//
// On disk every read opens its file once, step by step beneath a descriptor
// of the root with O_NOFOLLOW, so that no step is ever resolved by the system
// outside the root: a link met on the way is read and its target checked as
// a data path of its own, then walked again from the root. The file is opened
// non-blocking (a FIFO put in its place cannot hold the game), checked with
// fstat on that same descriptor (a regular file, under the cap) and read from
// it: what is checked is what is read, whatever is swapped in meanwhile.
class FolderFiles final : public DataFiles {
public:
    FolderFiles(std::string root, fs::path canonical, Fd rootFd)
        : DataFiles(std::move(root)), canonical_(std::move(canonical)), rootFd_(std::move(rootFd)) {}

protected:
    DataRead readNormalised(const std::string& path, std::size_t cap) override {
        const std::string file = describe(path);
        if (canonical_.empty()) {
            SDL_ClearError();
            SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
            if (!rw) return {{}, file + ": cannot be read: " + sdlError(), true};
            return readCapped(rw, file, cap);
        }
        Opened o = openBeneath(path, cap);
        if (!o.fd) return {{}, std::move(o.error), o.missing};
        FILE* stream = ::fdopen(o.fd.get(), "rb");
        if (!stream) return {{}, file + ": cannot be read: " + std::strerror(errno)};
        o.fd.release();
        SDL_ClearError();
        SDL_RWops* rw = SDL_RWFromFP(stream, SDL_TRUE);
        if (!rw) {
            std::fclose(stream);
            return {{}, file + ": cannot be read: " + sdlError()};
        }
        return readCapped(rw, file, cap);
    }

    SDL_RWops* readerNormalised(const std::string& path, std::size_t cap, std::string& error) override {
        const std::string file = describe(path);
        if (canonical_.empty()) {
            // The APK's assets: SDL reads the asset in place; its size is checked against the cap first.
            SDL_ClearError();
            SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
            if (!rw) {
                error = file + ": cannot be read: " + sdlError();
                return nullptr;
            }
            const Sint64 size = SDL_RWsize(rw);
            if (size < 0 || static_cast<std::uint64_t>(size) > cap) {
                SDL_RWclose(rw);
                error = file + (size < 0 ? ": its size cannot be read" : ": refused: larger than " + std::to_string(cap) + " bytes");
                return nullptr;
            }
            return rw;
        }
        Opened o = openBeneath(path, cap);
        if (!o.fd) {
            error = std::move(o.error);
            return nullptr;
        }
        FILE* stream = ::fdopen(o.fd.get(), "rb");
        if (!stream) {
            error = file + ": cannot be read: " + std::strerror(errno);
            return nullptr;
        }
        o.fd.release();
        SDL_ClearError();
        SDL_RWops* rw = SDL_RWFromFP(stream, SDL_TRUE);
        if (!rw) {
            std::fclose(stream);
            error = file + ": cannot be read: " + sdlError();
        }
        return rw;
    }

    std::optional<std::string> diskPathNormalised(const std::string& path, std::string& error) override {
        if (canonical_.empty()) return std::nullopt;
        Opened o = openBeneath(path, maxDataFileBytes);
        if (!o.fd) {
            error = std::move(o.error);
            return std::nullopt;
        }
        return (canonical_ / o.resolved).string();
    }

    bool existsNormalised(const std::string& path) override {
        if (canonical_.empty()) {
            SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
            if (rw) SDL_RWclose(rw);
            return rw != nullptr;
        }
        return static_cast<bool>(openBeneath(path, std::numeric_limits<std::size_t>::max()).fd);
    }

private:
    struct Opened {
        Fd fd;                // a regular file within the cap, open for reading
        std::string resolved; // its data path once links are followed
        std::string error;
        bool missing = false;
    };

    Opened openBeneath(const std::string& given, std::size_t cap) const {
        const std::string file = describe(given);
        Opened out;
        std::string path = given;
        bool viaLink = false;
        for (int hop = 0;; ++hop) {
            std::vector<std::string> steps;
            forEachStep(path, [&](std::string_view step) {
                steps.emplace_back(step);
                return true;
            });
            Fd folder;  // the folder of the current step; the root while unset
            std::string parent;
            std::optional<std::string> link;  // set when a step is a link
            for (std::size_t i = 0; i < steps.size() && !link; ++i) {
                const int at = folder ? folder.get() : rootFd_.get();
                const bool last = i + 1 == steps.size();
                const int flags = O_NOFOLLOW | O_CLOEXEC |
                                  (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : stepFlags | O_DIRECTORY);
                Fd next(::openat(at, steps[i].c_str(), flags));
                if (!next) {
                    const int why = errno;
                    struct stat st{};
                    if (::fstatat(at, steps[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                        char target[maxLinkTarget + 1];
                        const ssize_t n = ::readlinkat(at, steps[i].c_str(), target, sizeof target);
                        if (n < 0) {
                            out.error = file + ": cannot be read: " + std::strerror(errno);
                            return out;
                        }
                        if (static_cast<std::size_t>(n) > maxLinkTarget) {
                            out.error = fmt::format("{}: refused: a link whose target is longer than {} bytes", file,
                                                    maxLinkTarget);
                            return out;
                        }
                        const std::string_view to(target, static_cast<std::size_t>(n));
                        auto resolved = resolveLinkTarget(parent, to, canonical_.string());
                        if (!resolved) {
                            out.error = file + ": refused: it is a link that leads out of the data root (to " +
                                        quoted(to, 200) + ")";
                            return out;
                        }
                        std::string rest;
                        for (std::size_t j = i + 1; j < steps.size(); ++j) rest += "/" + steps[j];
                        link = *resolved + rest;
                        break;
                    }
                    if (why == ENOENT || (why == ENOTDIR && !last)) {
                        out.error = file + (viaLink ? ": refused: a link to nothing" : ": no such file");
                        out.missing = !viaLink;
                    } else if (why == ENOTDIR || why == ELOOP) {
                        out.error = file + ": refused: not a regular file";
                    } else {
                        out.error = file + ": cannot be read: " + std::strerror(why);
                    }
                    return out;
                }
                if (!last) {
                    folder = std::move(next);
                    parent += (parent.empty() ? "" : "/") + steps[i];
                    continue;
                }
                struct stat st{};
                if (::fstat(next.get(), &st) != 0) {
                    out.error = file + ": cannot be read: " + std::strerror(errno);
                    return out;
                }
                if (S_ISDIR(st.st_mode)) {
                    out.error = file + ": is a folder, not a file";
                    return out;
                }
                if (!S_ISREG(st.st_mode)) {
                    out.error = file + ": refused: not a regular file";
                    return out;
                }
                if (static_cast<std::uint64_t>(st.st_size) > cap) {
                    out.error = tooLarge(file, static_cast<std::uint64_t>(st.st_size), cap);
                    return out;
                }
                out.fd = std::move(next);
                out.resolved = path;
                return out;
            }
            if (!link) {
                out.error = file + ": is a folder, not a file";
                return out;
            }
            if (hop + 1 >= maxLinkHops) {
                out.error = file + ": refused: too many links in a row";
                return out;
            }
            path = *link;
            viaLink = true;
        }
    }

    fs::path canonical_;  // empty: SDL's asset root (Android), no disk checks
    Fd rootFd_;           // the root folder, opened once: every read walks from it
};

// libzip's functions this file calls. On the desktop the library is opened
// the first time an archive is: most runs read a folder, and loading it (and
// what it links, a cryptography library among them) at every start would
// cost each of them several milliseconds. On Android, where the data are the
// APK's assets and no archive is opened, it is linked as usual.
// A root that could not be opened: every read says why.
class UnusableFiles final : public DataFiles {
public:
    UnusableFiles(std::string root, std::string why) : DataFiles(std::move(root)), why_(std::move(why)) {}

protected:
    DataRead readNormalised(const std::string& path, std::size_t) override {
        return {{}, describe(path) + ": cannot be read: " + why_};
    }
    bool existsNormalised(const std::string&) override { return false; }

private:
    std::string why_;
};

}  // namespace

// Returns the path in its plain form, so "./ui//a.png" becomes "ui/a.png". On failure it returns
// nothing and puts the reason in refusal, which is otherwise left untouched.
std::optional<std::string> normaliseDataPath(std::string_view given, std::string& refusal) {
    if (given.empty()) {
        refusal = "an empty path";
        return std::nullopt;
    }
    // Paths are later handed over as C strings, which end at the first NUL, so the file opened
    // would not be the one named.
    if (given.find('\0') != std::string_view::npos) {
        refusal = "the path holds a NUL byte";
        return std::nullopt;
    }
    if (given.find('\\') != std::string_view::npos) {
        refusal = "\"" + std::string(given) + "\" holds a backslash; data paths use \"/\"";
        return std::nullopt;
    }
    // The second test is for drive prefixes such as "C:/x"; it refuses any path with a colon as
    // its second character.
    if (given.front() == '/' || (given.size() >= 2 && given[1] == ':')) {
        refusal = "\"" + std::string(given) + "\" is an absolute path; data paths are relative to the data root";
        return std::nullopt;
    }
    std::string out;
    const bool inside = forEachStep(given, [&](std::string_view step) {
        // Each ".." is refused, even in "a/../b", which would stay inside the root.
        if (step == "..") return false;
        out += (out.empty() ? "" : "/") + std::string(step);
        return true;
    });
    if (!inside) {
        refusal = "\"" + std::string(given) + "\" steps up with \"..\"; data paths stay inside the data root";
        return std::nullopt;
    }
    // Reached by paths such as "." or "./", which have no step that names anything.
    if (out.empty()) {
        refusal = "\"" + std::string(given) + "\" names the data root itself, not a file";
        return std::nullopt;
    }
    return out;
}

std::shared_ptr<DataFiles> DataFiles::open(const std::string& root, std::string& error) {
    if (root.empty()) return std::shared_ptr<DataFiles>(new FolderFiles(root, {}, Fd()));
    std::error_code ec;
    if (endsWith(root, ".zip")) {
        if (!fs::is_regular_file(root, ec)) {
            error = root + ": no such data archive";
            return nullptr;
        }
        return openArchive(root, error);
    }
    if (!fs::is_directory(root, ec)) {
        error = root + ": no such data folder (give a folder or a .zip archive)";
        return nullptr;
    }
    fs::path canonical = fs::canonical(root, ec);
    if (ec) {
        error = root + ": the data folder cannot be resolved: " + ec.message();
        return nullptr;
    }
    Fd rootFd(::open(canonical.c_str(), stepFlags | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd) {
        error = root + ": the data folder cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<DataFiles>(new FolderFiles(root, std::move(canonical), std::move(rootFd)));
}

// Does not return null: when open fails, the result is a reader whose reads fail with the reason,
// so the problem shows up in the message for each file asked for.
std::shared_ptr<DataFiles> DataFiles::openOrExplain(const std::string& root) {
    std::string error;
    if (auto files = open(root, error)) return files;
    return std::make_shared<UnusableFiles>(root, error);
}

// Gives the name used in messages: "data/ui/a.png" for a folder and "data.zip:ui/a.png" for an
// archive.
std::string DataFiles::describe(std::string_view path) const {
    if (root_.empty()) return std::string(path);
    return root_ + (endsWith(root_, ".zip") ? ":" : "/") + std::string(path);
}

DataRead DataFiles::read(std::string_view path, std::size_t cap) {
    std::string refusal;
    const auto normal = normaliseDataPath(path, refusal);
    if (!normal) return {{}, describe(path) + ": refused: " + refusal};
    return readNormalised(*normal, cap);
}

bool DataFiles::exists(std::string_view path) {
    std::string refusal;
    const auto normal = normaliseDataPath(path, refusal);
    return normal && existsNormalised(*normal);
}

// On null, error holds the reason. The cap also bounds the memory the stream takes, as the whole
// file stays loaded until it is closed.
SDL_RWops* DataFiles::openStream(std::string_view path, std::size_t cap, std::string& error) {
    DataRead r = read(path, cap);
    if (!r) {
        error = r.error;
        return nullptr;
    }
    // The bytes move into the stream, which needs nothing from this object afterwards and may
    // outlive it.
    SDL_RWops* rw = streamOwning(std::move(r.bytes));
    if (!rw) error = describe(path) + ": cannot be opened: " + sdlError();
    return rw;
}

void DataFiles::nameCopiesAfter(std::string appFolderName) {
    std::lock_guard lock(extractMutex_);
    copiesPrefix_ = std::move(appFolderName);
}

SDL_RWops* DataFiles::openReader(std::string_view path, std::size_t cap, std::string& error) {
    std::string refusal;
    const auto normal = normaliseDataPath(path, refusal);
    if (!normal) {
        error = describe(path) + ": refused: " + refusal;
        return nullptr;
    }
    std::string failure;
    if (SDL_RWops* rw = readerNormalised(*normal, cap, failure)) return rw;
    if (!failure.empty()) {
        error = std::move(failure);
        return nullptr;
    }
    return openStream(*normal, cap, error);
}

std::optional<std::string> DataFiles::fileOnDisk(std::string_view path, std::string& error) {
    std::string refusal;
    const auto normal = normaliseDataPath(path, refusal);
    if (!normal) {
        error = describe(path) + ": refused: " + refusal;
        return std::nullopt;
    }
    error.clear();
    if (auto onDisk = diskPathNormalised(*normal, error)) return onDisk;
    if (!error.empty()) return std::nullopt;

    DataRead r = readNormalised(*normal, maxDataFileBytes);
    if (!r) {
        error = r.error;
        return std::nullopt;
    }
    const std::string file = describe(*normal);
    std::lock_guard lock(extractMutex_);
    std::error_code ec;
    if (extractFolder_.empty()) {
        // mkdtemp: a fresh folder only we can enter, so nobody can plant a
        // link where the copy is about to be written.
        const std::string name = (copiesPrefix_.empty() ? "" : copiesPrefix_ + "-") + "pages-XXXXXX";
        std::string pattern = (fs::temp_directory_path(ec) / name).string();
        if (ec || mkdtemp(pattern.data()) == nullptr) {
            error = file + ": cannot be extracted to open it: no temporary folder (" +
                    (ec ? ec.message() : std::string(std::strerror(errno))) + ")";
            return std::nullopt;
        }
        extractFolder_ = pattern;
    }
    // One flat name per data path keeps pages of different folders apart.
    std::string flat = *normal;
    std::replace(flat.begin(), flat.end(), '/', '-');
    const fs::path copy = fs::path(extractFolder_) / flat;
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
    out.close();
    if (!out) {
        error = file + ": cannot be extracted to open it: writing " + copy.string() + " failed";
        return std::nullopt;
    }
    return copy.string();
}

DataSearch findDataRoot(const std::vector<std::string>& places) {
    DataSearch out;
    for (const std::string& place : places) {
        out.looked.push_back(place);
        std::string error;
        auto files = DataFiles::open(place, error);
        if (files && files->exists("project.json")) {
            out.root = place;
            break;
        }
    }
    return out;
}

}  // namespace core
