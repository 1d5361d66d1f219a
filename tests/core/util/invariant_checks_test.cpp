// The documented invariants PL_ASSERT guards in the engine, caught where
// the build checks them (Debug and sanitizer builds); elsewhere they compile
// to nothing and these tests are left out.
#include <thread>

#include <gtest/gtest.h>

#include "core/audio/audio_device.h"
#include "core/log/log.h"
#include "core/render/render_device.h"
#include "core/util/invariant.h"
#include "support/test_engine.h"

namespace {

#ifdef PL_CHECK_INVARIANTS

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
