// PL_ASSERT itself (checked in this file whatever the build), and the
// documented invariants it guards, where the build checks them.
#ifndef PL_CHECK_INVARIANTS
#define PL_CHECK_INVARIANTS
#define PL_CHECKED_HERE_ONLY
#endif
#include "core/util/invariant.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/audio/audio_device.h"
#include "core/log/log.h"
#include "core/render/render_device.h"
#include "support/test_engine.h"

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

// The library's own checks are live only in the builds that check
// invariants (Debug and sanitizer builds).
#ifndef PL_CHECKED_HERE_ONLY

TEST(InvariantDeathTest, ATreeReparentedDuringAWalkOverItIsCaught) {
    testing_support::TestEngine t;
    core::SceneObject& root = t.scene().createObject("Root");
    core::SceneObject& child = t.scene().createObject("Child", &root);
    core::SceneObject& other = t.scene().createObject("Other");
    EXPECT_DEATH(root.forEachInTree([&](core::SceneObject& o) {
        if (&o == &root) child.setParent(&other);
    }),
                 "a tree does not change shape during a walk over it");
}

TEST(InvariantDeathTest, DevicesUsedFromAnotherThreadAreCaught) {
    core::Log log;
    log.setSink({});
    auto render = core::RenderDevice::createOffscreen(8, 8, log);
    ASSERT_NE(render, nullptr);
    EXPECT_DEATH(std::thread([&] { render->clear({0, 0, 0, 1}); }).join(),
                 "a render device is used from the thread that made it");
    auto audio = core::AudioDevice::openNull(log);
    ASSERT_NE(audio, nullptr);
    EXPECT_DEATH(std::thread([&] { audio->update(0.1); }).join(), "an audio device is used from the thread that made it");
}

#endif

}  // namespace
