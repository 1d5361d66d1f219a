// A read-only SDL stream over bytes it owns: how a file read through the
// data layer reaches a library that reads from a stream.
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/data/data_files.h"

namespace core {

namespace {

struct OwnedBytes {
    std::string bytes;
    // Never exceeds bytes.size(): seek clamps it and read advances it only over whole items that
    // fit, so the subtraction in read cannot wrap.
    std::size_t position = 0;
};

OwnedBytes& owned(SDL_RWops* rw) { return *static_cast<OwnedBytes*>(rw->hidden.unknown.data1); }

}  // namespace

SDL_RWops* streamOwning(std::string bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The raw pointer is the stream's only hold on the bytes; SDL_RWclose runs the close callback,
    // which deletes it, so a caller that skips closing leaks both.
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
        // A seek past the end stops at the end: with 10 bytes, offset 15 from the start gives 10,
        // and the next read returns 0.
        o.position = static_cast<std::size_t>(std::min<Sint64>(to, static_cast<Sint64>(o.bytes.size())));
        return static_cast<Sint64>(o.position);
    };
    rw->read = [](SDL_RWops* self, void* into, size_t size, size_t count) -> size_t {
        OwnedBytes& o = owned(self);
        if (size == 0) return 0;
        // Division drops a partial item: 10 bytes at position 4 with size 4 leave one item, so the
        // read ends at 8 and the last 2 bytes stay unread.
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
