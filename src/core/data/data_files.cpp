#include "core/data/data_files.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>
#include <zip.h>
// A phone's and a browser's build link libzip in; the desktop opens it the
// first time an archive is read.
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
#define PL_LIBZIP_LINKED 1
#else
#include <dlfcn.h>
#endif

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

#include "core/util/quoted.h"

namespace core {

namespace fs = std::filesystem;

namespace {

std::string sdlError() {
    const char* text = SDL_GetError();
    return text && *text ? std::string(text) : std::string("unknown error");
}

// Calls `fn` with each step of a "/"-separated path that names something
// (empty steps and "." are skipped); stops, returning false, when `fn` does.
template <class F>
bool forEachStep(std::string_view path, F&& fn) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view step = path.substr(begin, end - begin);
        if (!step.empty() && step != "." && !fn(step)) return false;
        begin = end + 1;
    }
    return true;
}

std::string tooLarge(const std::string& file, std::uint64_t size, std::size_t cap) {
    return fmt::format("{}: refused: it holds {} bytes, past the cap of {} bytes for this kind of file", file, size, cap);
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Reads at most cap + 1 bytes from `rw` (closed here), so a stream that never
// ends (a device, a pipe) cannot make the read unbounded.
DataRead readCapped(SDL_RWops* rw, const std::string& file, std::size_t cap) {
    DataRead out;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const std::size_t want = std::min(chunk.size(), cap + 1 - out.bytes.size());
        const std::size_t got = SDL_RWread(rw, chunk.data(), 1, want);
        out.bytes.append(chunk.data(), got);
        if (out.bytes.size() > cap) {
            SDL_RWclose(rw);
            return {{}, fmt::format("{}: refused: it holds more than the cap of {} bytes for this kind of file", file, cap)};
        }
        if (got < want || got == 0) break;
    }
    SDL_RWclose(rw);
    return out;
}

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

// The longest link target followed; a longer one is refused, never cut.
constexpr std::size_t maxLinkTarget = 4096;
// Links followed within one read, as in an archive.
constexpr int maxLinkHops = 8;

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
    std::vector<std::string_view> steps;
    auto take = [&](std::string_view step) {
        if (step != "..") steps.push_back(step);
        else if (steps.empty()) return false;
        else steps.pop_back();
        return true;
    };
    if (!forEachStep(parent, take) || !forEachStep(target, take) || steps.empty()) return std::nullopt;
    std::string joined;
    for (std::string_view step : steps) joined += (joined.empty() ? "" : "/") + std::string(step);
    return joined;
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
struct Libzip {
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_name_locate) name_locate = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_get_name) get_name = nullptr;
    decltype(&::zip_file_get_external_attributes) file_get_external_attributes = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
};

#ifdef PL_LIBZIP_LINKED
const Libzip* loadLibzip(std::string&) {
    static const Libzip lib{&::zip_open, &::zip_discard, &::zip_name_locate, &::zip_stat_init,
                            &::zip_stat_index, &::zip_strerror, &::zip_get_num_entries, &::zip_get_name,
                            &::zip_file_get_external_attributes, &::zip_fopen_index, &::zip_fread,
                            &::zip_file_strerror, &::zip_fclose, &::zip_error_init_with_code,
                            &::zip_error_strerror, &::zip_error_fini};
    return &lib;
}
#else
template <typename F>
bool bind(void* handle, const char* name, F& to) {
    to = reinterpret_cast<F>(dlsym(handle, name));
    return to != nullptr;
}

// The library, or null with `why` saying why it cannot be used. Loaded once
// a process and kept: the archives opened from it live until they are closed.
const Libzip* loadLibzip(std::string& why) {
    static const Libzip* loaded = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen(PL_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            failure = std::string("libzip (" PL_LIBZIP_SONAME ") cannot be loaded: ") + (e ? e : "unknown error");
            return;
        }
        static Libzip lib;
        const bool bound =
             bind(handle, "zip_open", lib.open) &&
             bind(handle, "zip_discard", lib.discard) &&
             bind(handle, "zip_name_locate", lib.name_locate) &&
             bind(handle, "zip_stat_init", lib.stat_init) &&
             bind(handle, "zip_stat_index", lib.stat_index) &&
             bind(handle, "zip_strerror", lib.strerror) &&
             bind(handle, "zip_get_num_entries", lib.get_num_entries) &&
             bind(handle, "zip_get_name", lib.get_name) &&
             bind(handle, "zip_file_get_external_attributes", lib.file_get_external_attributes) &&
             bind(handle, "zip_fopen_index", lib.fopen_index) &&
             bind(handle, "zip_fread", lib.fread) &&
             bind(handle, "zip_file_strerror", lib.file_strerror) &&
             bind(handle, "zip_fclose", lib.fclose) &&
             bind(handle, "zip_error_init_with_code", lib.error_init_with_code) &&
             bind(handle, "zip_error_strerror", lib.error_strerror) &&
             bind(handle, "zip_error_fini", lib.error_fini);
        if (!bound) {
            failure = "libzip (" PL_LIBZIP_SONAME ") lacks a function this program needs";
            return;
        }
        loaded = &lib;
    });
    if (!loaded) why = failure;
    return loaded;
}
#endif

// The same tree inside one zip archive, read with libzip.
class ZipFiles final : public DataFiles {
public:
    ZipFiles(std::string root, const Libzip& zip, zip_t* archive)
        : DataFiles(std::move(root)), zip_(zip), archive_(archive) {}
    ~ZipFiles() override { zip_.discard(archive_); }

protected:
    DataRead readNormalised(const std::string& given, std::size_t cap) override {
        std::lock_guard lock(mutex_);
        std::string path = given;
        // A link stored in the archive is followed while it stays inside it.
        for (int hop = 0;; ++hop) {
            const std::string file = describe(path);
            const zip_int64_t index = zip_.name_locate(archive_, path.c_str(), 0);
            if (index < 0) {
                if (isFolder(path)) return {{}, file + ": is a folder, not a file"};
                return {{}, file + ": no such file in the archive", true};
            }
            zip_stat_t st;
            zip_.stat_init(&st);
            if (zip_.stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return {{}, file + ": cannot be read: " + zip_.strerror(archive_)};
            if (endsWith(path, "/")) return {{}, file + ": is a folder, not a file"};
            if (!isLink(index)) {
                if (st.size > cap) return {{}, tooLarge(file, st.size, cap)};
                return readEntry(index, st.size, file);
            }
            if (hop + 1 >= maxLinkHops) return {{}, file + ": refused: too many links in a row"};
            if (st.size > maxLinkTarget)
                return {{}, fmt::format("{}: refused: a link whose target is longer than {} bytes", file, maxLinkTarget)};
            DataRead target = readEntry(index, st.size, file);
            if (!target) return target;
            std::string refusal;
            const std::string parent = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
            auto next = resolveLink(parent, target.bytes, refusal);
            if (!next) return {{}, file + ": refused: it is a link that leads out of the data root (" + refusal + ")"};
            path = *next;
        }
    }

    bool existsNormalised(const std::string& path) override {
        std::lock_guard lock(mutex_);
        return zip_.name_locate(archive_, path.c_str(), 0) >= 0 && !endsWith(path, "/");
    }

private:
    // Archives need not store their folders as entries: a folder is any
    // prefix of an entry's name.
    bool isFolder(const std::string& path) {
        const std::string prefix = path + "/";
        const zip_int64_t count = zip_.get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_.get_name(archive_, static_cast<zip_uint64_t>(i), 0);
            if (name && std::string_view(name).substr(0, prefix.size()) == prefix) return true;
        }
        return false;
    }

    bool isLink(zip_int64_t index) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_.file_get_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, &system, &attributes) != 0)
            return false;
        constexpr zip_uint32_t typeMask = 0170000, linkType = 0120000;
        return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & typeMask) == linkType;
    }

    DataRead readEntry(zip_int64_t index, zip_uint64_t size, const std::string& file) {
        zip_file_t* entry = zip_.fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!entry) return {{}, file + ": cannot be read: " + zip_.strerror(archive_)};
        DataRead out;
        out.bytes.resize(static_cast<std::size_t>(size));
        zip_int64_t done = 0;
        while (static_cast<zip_uint64_t>(done) < size) {
            const zip_int64_t got = zip_.fread(entry, out.bytes.data() + done, size - static_cast<zip_uint64_t>(done));
            if (got <= 0) break;
            done += got;
        }
        bool complete = static_cast<zip_uint64_t>(done) == size;
        std::string why = complete ? "" : zip_.file_strerror(entry);
        if (complete) {
            // An entry that holds more than it declares would be read cut
            // short and blamed on its content: read on by one byte, which
            // also lets libzip check the entry's checksum at its end.
            char extra = 0;
            const zip_int64_t more = zip_.fread(entry, &extra, 1);
            if (more != 0) {
                complete = false;
                why = more > 0 ? fmt::format("it holds more than the {} bytes it declares", size)
                               : std::string(zip_.file_strerror(entry));
            }
        }
        zip_.fclose(entry);
        if (!complete) return {{}, file + ": damaged in the archive: " + (why.empty() ? "it ends early" : why)};
        return out;
    }

    // The entry a relative link target names, seen from the folder `parent`.
    static std::optional<std::string> resolveLink(const std::string& parent, const std::string& target,
                                                  std::string& refusal) {
        if (target.empty() || target.front() == '/') {
            refusal = "to " + quoted(target, 200);
            return std::nullopt;
        }
        std::vector<std::string_view> steps;
        auto take = [&](std::string_view step) {
            if (step != "..") steps.push_back(step);
            else if (steps.empty()) return false;
            else steps.pop_back();
            return true;
        };
        if (!forEachStep(parent, take) || !forEachStep(target, take) || steps.empty()) {
            refusal = "to " + quoted(target, 200);
            return std::nullopt;
        }
        std::string joined;
        for (std::string_view step : steps) joined += (joined.empty() ? "" : "/") + std::string(step);
        return joined;
    }

    std::mutex mutex_;
    const Libzip& zip_;
    zip_t* archive_;
};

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

struct OwnedBytes {
    std::string bytes;
    std::size_t position = 0;
};

OwnedBytes& owned(SDL_RWops* rw) { return *static_cast<OwnedBytes*>(rw->hidden.unknown.data1); }

}  // namespace

std::optional<std::string> normaliseDataPath(std::string_view given, std::string& refusal) {
    if (given.empty()) {
        refusal = "an empty path";
        return std::nullopt;
    }
    if (given.find('\0') != std::string_view::npos) {
        refusal = "the path holds a NUL byte";
        return std::nullopt;
    }
    if (given.find('\\') != std::string_view::npos) {
        refusal = "\"" + std::string(given) + "\" holds a backslash; data paths use \"/\"";
        return std::nullopt;
    }
    if (given.front() == '/' || (given.size() >= 2 && given[1] == ':')) {
        refusal = "\"" + std::string(given) + "\" is an absolute path; data paths are relative to the data root";
        return std::nullopt;
    }
    std::string out;
    const bool inside = forEachStep(given, [&](std::string_view step) {
        if (step == "..") return false;
        out += (out.empty() ? "" : "/") + std::string(step);
        return true;
    });
    if (!inside) {
        refusal = "\"" + std::string(given) + "\" steps up with \"..\"; data paths stay inside the data root";
        return std::nullopt;
    }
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
        std::string why;
        const Libzip* library = loadLibzip(why);
        if (!library) {
            error = root + ": cannot read zip archives: " + why;
            return nullptr;
        }
        int code = 0;
        zip_t* archive = library->open(root.c_str(), ZIP_RDONLY, &code);
        if (!archive) {
            zip_error_t e;
            library->error_init_with_code(&e, code);
            error = root + ": not a readable zip archive: " + library->error_strerror(&e);
            library->error_fini(&e);
            return nullptr;
        }
        return std::shared_ptr<DataFiles>(new ZipFiles(root, *library, archive));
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

std::shared_ptr<DataFiles> DataFiles::openOrExplain(const std::string& root) {
    std::string error;
    if (auto files = open(root, error)) return files;
    return std::make_shared<UnusableFiles>(root, error);
}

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

SDL_RWops* DataFiles::openStream(std::string_view path, std::size_t cap, std::string& error) {
    DataRead r = read(path, cap);
    if (!r) {
        error = r.error;
        return nullptr;
    }
    SDL_RWops* rw = streamOwning(std::move(r.bytes));
    if (!rw) error = describe(path) + ": cannot be opened: " + sdlError();
    return rw;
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
        std::string pattern = (fs::temp_directory_path(ec) / "pillarleap-pages-XXXXXX").string();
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

SDL_RWops* streamOwning(std::string bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new OwnedBytes{std::move(bytes)};
    rw->size = [](SDL_RWops* self) -> Sint64 { return static_cast<Sint64>(owned(self).bytes.size()); };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        OwnedBytes& o = owned(self);
        Sint64 base = 0;
        if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(o.position);
        else if (whence == RW_SEEK_END) base = static_cast<Sint64>(o.bytes.size());
        else if (whence != RW_SEEK_SET) return SDL_SetError("unknown seek origin");
        const Sint64 to = base + offset;
        if (to < 0) return SDL_SetError("seek before the start");
        o.position = static_cast<std::size_t>(std::min<Sint64>(to, static_cast<Sint64>(o.bytes.size())));
        return static_cast<Sint64>(o.position);
    };
    rw->read = [](SDL_RWops* self, void* into, size_t size, size_t count) -> size_t {
        OwnedBytes& o = owned(self);
        if (size == 0) return 0;
        const std::size_t available = (o.bytes.size() - o.position) / size;
        const std::size_t n = std::min(count, available);
        std::memcpy(into, o.bytes.data() + o.position, n * size);
        o.position += n * size;
        return n;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t {
        SDL_SetError("data files are read-only");
        return 0;
    };
    rw->close = [](SDL_RWops* self) -> int {
        delete static_cast<OwnedBytes*>(self->hidden.unknown.data1);
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

}  // namespace core
