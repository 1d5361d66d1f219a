// What the data layer's files share among themselves (the folder and the
// path rules in data_files.cpp, the archive in data_archive.cpp, the stream
// in data_stream.cpp); nothing outside src/core/data includes it.
#pragma once

#include <SDL2/SDL_rwops.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/data_files.h"

namespace core {
namespace data_internal {

inline std::string sdlError() {
    const char* text = SDL_GetError();
    return text && *text ? std::string(text) : std::string("unknown error");
}

// Calls `fn` with each step of a "/"-separated path that names something
// (empty steps and "." are skipped); stops, returning false, when `fn` does.
template <class F>
inline bool forEachStep(std::string_view path, F&& fn) {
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

// `relative` (a link's target) taken from the folder `parent`, both data
// paths: the data path it names, or nullopt when it climbs out of the root
// or names nothing. ".." steps are taken here, never by the system.
inline std::optional<std::string> joinBeneath(std::string_view parent, std::string_view relative) {
    std::vector<std::string_view> steps;
    auto take = [&](std::string_view step) {
        if (step != "..") steps.push_back(step);
        else if (steps.empty()) return false;
        else steps.pop_back();
        return true;
    };
    if (!forEachStep(parent, take) || !forEachStep(relative, take) || steps.empty()) return std::nullopt;
    std::string joined;
    for (std::string_view step : steps) joined += (joined.empty() ? "" : "/") + std::string(step);
    return joined;
}

inline std::string tooLarge(const std::string& file, std::uint64_t size, std::size_t cap) {
    return fmt::format("{}: refused: it holds {} bytes, past the cap of {} bytes for this kind of file", file, size, cap);
}

inline bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Reads at most cap + 1 bytes from `rw` (closed here), so a stream that never
// ends (a device, a pipe) cannot make the read unbounded.
inline DataRead readCapped(SDL_RWops* rw, const std::string& file, std::size_t cap) {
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

// The longest link target followed; a longer one is refused, never cut.
inline constexpr std::size_t maxLinkTarget = 4096;
// Links followed within one read, as in an archive.
inline constexpr int maxLinkHops = 8;

// The data files of the zip archive at `root`; null with `error` saying why.
std::shared_ptr<DataFiles> openArchive(const std::string& root, std::string& error);

}  // namespace data_internal
}  // namespace core
