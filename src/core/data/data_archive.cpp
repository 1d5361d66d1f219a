// The data files of a zip archive, read with libzip: linked on a phone and
// in a browser, opened on the desktop the first time an archive is read.
#include <zip.h>
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// Picks which loadLibzip is compiled below: with it the table holds the addresses of linked
// functions, without it they are looked up at run time with dlopen and dlsym. The rest of the code
// goes through the table and is the same for both.
#define PL_LIBZIP_LINKED 1
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/data/internal/data_files_internal.h"
#include "core/util/quoted.h"

namespace core {
namespace data_internal {

namespace {

// The libzip calls go through this table. Each pointer takes its type from the declaration in
// zip.h. The linked variant fills the members by position, so a new function goes at the same
// place here and in that list, and also into the bind chain.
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
    // Callers that arrive during the first load wait for it, so both statics can be read
    // afterwards without a lock. A failure is kept as well: later calls return the same reason and
    // do not try again.
    std::call_once(once, [] {
        // RTLD_NOW makes unresolved symbols fail here, where there is a message for it, instead of
        // in the middle of a read.
        void* handle = dlopen(PL_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            failure = std::string("libzip (" PL_LIBZIP_SONAME ") cannot be loaded: ") + (e ? e : "unknown error");
            return;
        }
        static Libzip lib;
        // The chain stops at the first name not found. The half-filled table is then never handed
        // out, because `loaded` is set only after this check.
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
    // Discard closes the archive without writing anything back to it.
    ~ZipFiles() override { zip_.discard(archive_); }

protected:
    // Each pass looks up one name. A plain entry is returned; a link's content becomes the name
    // for the next pass, which goes through the same checks. `file` is rebuilt on each pass, so an
    // error names the entry reached, not the path first asked for. The lock is held throughout
    // because all passes use the one archive handle.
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
            // The size must be known, not just the call successful: the cap check and the buffer
            // in readEntry both depend on it.
            if (zip_.stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return {{}, file + ": cannot be read: " + zip_.strerror(archive_)};
            if (endsWith(path, "/")) return {{}, file + ": is a folder, not a file"};
            if (!isLink(index)) {
                // This tests the declared size, before any memory is taken for it. readEntry
                // refuses an entry that holds more than it declares, so the cap also holds for the
                // real content.
                if (st.size > cap) return {{}, tooLarge(file, st.size, cap)};
                return readEntry(index, st.size, file);
            }
            // The count includes the link just met: with a limit of 4, the links at hops 0, 1 and
            // 2 are followed and the one at hop 3 is refused. This also ends a loop of links.
            if (hop + 1 >= maxLinkHops) return {{}, file + ": refused: too many links in a row"};
            if (st.size > maxLinkTarget)
                return {{}, fmt::format("{}: refused: a link whose target is longer than {} bytes", file, maxLinkTarget)};
            // A link's target is stored as the content of its entry, so it is read like a file,
            // after the length check above.
            DataRead target = readEntry(index, st.size, file);
            if (!target) return target;
            std::string refusal;
            // A target is relative to the folder holding the link: "scenes/a/link" gives
            // "scenes/a/", and a link at the top gives "".
            const std::string parent = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
            auto next = resolveLink(parent, target.bytes, refusal);
            if (!next) return {{}, file + ": refused: it is a link that leads out of the data root (" + refusal + ")"};
            path = *next;
        }
    }

    // Looks at the name alone. A link counts as existing without its target being looked up, and a
    // folder known only from the names of its entries does not.
    bool existsNormalised(const std::string& path) override {
        std::lock_guard lock(mutex_);
        return zip_.name_locate(archive_, path.c_str(), 0) >= 0 && !endsWith(path, "/");
    }

private:
    // Archives need not store their folders as entries: a folder is any
    // prefix of an entry's name.
    bool isFolder(const std::string& path) {
        // The added slash keeps "scene" from matching "scenes/Game.json".
        const std::string prefix = path + "/";
        const zip_int64_t count = zip_.get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_.get_name(archive_, static_cast<zip_uint64_t>(i), 0);
            if (name && std::string_view(name).substr(0, prefix.size()) == prefix) return true;
        }
        return false;
    }

    // If the attributes cannot be read, the entry is treated as a plain file.
    bool isLink(zip_int64_t index) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_.file_get_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, &system, &attributes) != 0)
            return false;
        constexpr zip_uint32_t typeMask = 0170000, linkType = 0120000;
        // Entries made on Unix keep the file mode in the upper 16 bits. For 0xA1FF0000 the shift
        // gives 0120777 and the mask leaves 0120000, a link. Other systems use these bits
        // differently, hence the test of `system` first.
        return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & typeMask) == linkType;
    }

    // Allocates `size` bytes at once, so the caller must have checked it against a limit.
    DataRead readEntry(zip_int64_t index, zip_uint64_t size, const std::string& file) {
        zip_file_t* entry = zip_.fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!entry) return {{}, file + ": cannot be read: " + zip_.strerror(archive_)};
        DataRead out;
        out.bytes.resize(static_cast<std::size_t>(size));
        zip_int64_t done = 0;
        // One call may return fewer bytes than asked for, so reading goes on until the declared
        // size is reached. Zero (the end) or a negative result (an error) leaves `done` short.
        while (static_cast<zip_uint64_t>(done) < size) {
            const zip_int64_t got = zip_.fread(entry, out.bytes.data() + done, size - static_cast<zip_uint64_t>(done));
            if (got <= 0) break;
            done += got;
        }
        bool complete = static_cast<zip_uint64_t>(done) == size;
        // The message belongs to the open entry, so it is copied before zip_fclose.
        std::string why = complete ? "" : zip_.file_strerror(entry);
        if (complete) {
            // An entry that holds more than it declares would be read cut
            // short and blamed on its content: read on by one byte, which
            // also lets libzip check the entry's checksum at its end.
            char extra = 0;
            const zip_int64_t more = zip_.fread(entry, &extra, 1);
            // Only 0 is a proper end. If 100 bytes are declared and 101 stored, the loop takes 100
            // and this read returns 1; a checksum mismatch gives a negative result.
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
        // An absolute target is refused outright, since names in an archive have no system root to
        // be measured against.
        if (target.empty() || target.front() == '/') {
            refusal = "to " + quoted(target, 200);
            return std::nullopt;
        }
        std::optional<std::string> joined = joinBeneath(parent, target);
        if (!joined) refusal = "to " + quoted(target, 200);
        return joined;
    }

    // Held by the two overrides for their whole run. The private helpers rely on that and must not
    // lock it themselves, as it is not recursive.
    std::mutex mutex_;
    const Libzip& zip_;
    // Owned: the destructor closes it.
    zip_t* archive_;
};

}  // namespace

std::shared_ptr<DataFiles> openArchive(const std::string& root, std::string& error) {
    std::string why;
    const Libzip* library = loadLibzip(why);
    if (!library) {
        error = root + ": cannot read zip archives: " + why;
        return nullptr;
    }
    int code = 0;
    // On failure there is no handle to ask for the reason, so libzip reports it through `code`.
    zip_t* archive = library->open(root.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t e;
        library->error_init_with_code(&e, code);
        // The text belongs to `e`, so it is copied into `error` before zip_error_fini releases it.
        error = root + ": not a readable zip archive: " + library->error_strerror(&e);
        library->error_fini(&e);
        return nullptr;
    }
    return std::shared_ptr<DataFiles>(new ZipFiles(root, *library, archive));
}

}  // namespace data_internal
}  // namespace core
