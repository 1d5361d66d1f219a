/*
 * Prints the broken invariant and its place to stderr, flushes, then aborts without returning.
 */
#include "core/util/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace core {

void invariantBroken(const char* condition, const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace core
