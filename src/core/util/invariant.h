// PL_ASSERT(condition, what): an invariant the code relies on and documents,
// checked in Debug and sanitizer builds (PL_CHECK_INVARIANTS) and compiled
// out of the others, so a shipped frame pays nothing for it. A broken one
// says where and what on stderr and aborts: it is a fault in the program,
// never the player's, and going on would hide where it started.
//
//   PL_ASSERT(TreeWalk::walks == 0, "a tree does not change shape during a walk over it");
#pragma once

#include <thread>

namespace core {

[[noreturn]] void invariantBroken(const char* condition, const char* what, const char* file, int line);

// The thread an object was made on, for objects that must be used from it
// alone. Always kept (its layout does not depend on the build); asked only
// where PL_ASSERT is live.
class OwnerThread {
public:
    bool here() const { return std::this_thread::get_id() == id_; }

private:
    std::thread::id id_ = std::this_thread::get_id();
};

}  // namespace core

#ifdef PL_CHECK_INVARIANTS
#define PL_ASSERT(condition, what) \
    ((condition) ? static_cast<void>(0) : ::core::invariantBroken(#condition, what, __FILE__, __LINE__))
#else
#define PL_ASSERT(condition, what) static_cast<void>(0)
#endif
