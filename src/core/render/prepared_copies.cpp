/*
 * Drops stale draws, keeping the byte total in step, and counts the copies held.
 */
#include "core/render/prepared_copies.h"

namespace core {

void PreparedCopies::forgetStale(std::uint64_t frame) {
    std::erase_if(entries_, [&](const Entry& e) {
        // Written as a sum because frame - 1 would wrap at frame 0.
        const bool stale = e.alive.expired() || e.lastFrame + 1 < frame;
        if (stale) bytes_ -= e.bytes();
        return stale;
    });
}

std::size_t PreparedCopies::kept() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.copy != nullptr; }));
}

}  // namespace core
