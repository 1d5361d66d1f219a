// PL_ASSERT itself, checked in this file whatever the build. It includes
// nothing else of the engine: its inline code must read the same in every
// file of the program (the library's own checks are in invariant_checks_test.cpp).
#ifndef PL_CHECK_INVARIANTS
#define PL_CHECK_INVARIANTS
#endif
#include "core/util/invariant.h"

#include <thread>

#include <gtest/gtest.h>


namespace {

TEST(InvariantDeathTest, ABrokenOneSaysWhereAndWhatAndAborts) {
    const int count = 2;
    PL_ASSERT(count == 2, "holds");  // a kept invariant costs a compare and says nothing
    EXPECT_DEATH(PL_ASSERT(count == 3, "the count is three"),
                 "invariant_test.cpp:[0-9]+: invariant broken: the count is three \\(count == 3\\)");
}

TEST(OwnerThread, KnowsTheThreadThatMadeIt) {
    const core::OwnerThread owner;
    EXPECT_TRUE(owner.here());
    bool elsewhere = true;
    std::thread([&] { elsewhere = owner.here(); }).join();
    EXPECT_FALSE(elsewhere);
}

}  // namespace
