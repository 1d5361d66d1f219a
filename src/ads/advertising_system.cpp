/*
 * Turns each ad operation into one named void call on the engine's host bridge. Most operations
 * pass through logAndCall(), which writes the log line and hands over to hostCall(); there
 * guardedCall() reduces the outcome to a bool. No state is kept between calls, so they need no
 * particular order.
 */
#include "ads/advertising_system.h"

#include <exception>
#include <string>

#include "core/kernel/engine.h"

namespace {

// Callers cannot tell the two kinds of failure apart: a call that returns false and one that
// throws a std::exception both give false.
template <class Call>
bool guardedCall(Call&& call) {
    try {
        return call();
    } catch (const std::exception&) {
        // A host failure must never cost the player the game: the ad is simply not shown.
        return false;
    }
}

// Logs first, so the line is written even when the call then fails. The line and the method are
// separate arguments because they can differ.
bool logAndCall(core::Engine& engine, std::string_view line, std::string_view method) {
    engine.log().info(line);
    return AdvertisingSystem::hostCall(engine, method);
}

}  // namespace

bool AdvertisingSystem::hostCall(core::Engine& engine, std::string_view method) {
    return guardedCall([&] { return engine.host().callVoid(method); });
}

bool AdvertisingSystem::hostCall(core::Engine& engine, std::string_view method, std::string_view argument) {
    return guardedCall([&] { return engine.host().callVoid(method, argument); });
}

bool AdvertisingSystem::ADShowKaiPing(core::Engine& engine) { return logAndCall(engine, "ADShowKaiPing", "ADShowKaiPing"); }

bool AdvertisingSystem::ADShowBanner(core::Engine& engine) { return logAndCall(engine, "ADShowBanner", "ADShowBanner"); }

bool AdvertisingSystem::ADShowReward(core::Engine& engine, std::string_view award) {
    // The view is copied into a string because a literal and a string_view cannot be joined with +
    // directly.
    engine.log().info("ADShowReward:" + std::string(award));
    return hostCall(engine, "ADShowReward", award);
}

bool AdvertisingSystem::ADShowNative(core::Engine& engine) { return logAndCall(engine, "ADShowNative", "ADShowNative"); }

bool AdvertisingSystem::ADShowNative_IntervalTime(core::Engine& engine) {
    return logAndCall(engine, "ADShowNative_IntervalTime", "ADShowNative_IntervalTime");
}

bool AdvertisingSystem::ADShowNative_IntervalNumber(core::Engine& engine) {
    return logAndCall(engine, "ADShowNative_IntervalNumber", "ADShowNative_IntervalNumber");
}

bool AdvertisingSystem::ADShowChaPing(core::Engine& engine) { return logAndCall(engine, "ADShowChaPing", "ADShowChaPing"); }

// Skips logAndCall(), so this operation leaves no log line.
bool AdvertisingSystem::ADShowQuit(core::Engine& engine) { return hostCall(engine, "ADShowQuit"); }

bool AdvertisingSystem::ADShowMoreExciting(core::Engine& engine) {
    // The host knows this operation by a shorter name than the one logged.
    return logAndCall(engine, "ADShowMoreExciting", "MoreExciting");
}

bool AdvertisingSystem::ADShowMobileType(core::Engine& engine) {
    return logAndCall(engine, "ADShowMobileType", "ADShowMobileType");
}

bool AdvertisingSystem::YinSiZhengCe(core::Engine& engine) { return logAndCall(engine, "YinSiZhengCe", "YinSiZhengCe"); }
