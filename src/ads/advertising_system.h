// AdvertisingSystem: the calls the ad layer makes on the host Android activity.
//
// Each operation writes its diagnostic line to the engine's log and then calls
// the host method of the same kind through the engine's host bridge. A host
// that cannot be reached, lacks the method or throws makes the call fail; the
// failure is caught here and reported only through the result, which the ad
// layer drops except where a lost answer would leave the game stuck.
#pragma once

#include <string_view>

namespace core {
class Engine;
}

class AdvertisingSystem {
public:
    AdvertisingSystem() = delete;

    // True when the host took the call.
    static bool ADShowKaiPing(core::Engine& engine);
    static bool ADShowBanner(core::Engine& engine);
    static bool ADShowReward(core::Engine& engine, std::string_view award);
    static bool ADShowNative(core::Engine& engine);
    static bool ADShowNative_IntervalTime(core::Engine& engine);
    static bool ADShowNative_IntervalNumber(core::Engine& engine);
    static bool ADShowChaPing(core::Engine& engine);
    static bool ADShowQuit(core::Engine& engine);
    static bool ADShowMoreExciting(core::Engine& engine);
    static bool ADShowMobileType(core::Engine& engine);
    static bool YinSiZhengCe(core::Engine& engine);

    // One void call of `method` on the host activity, without a log line;
    // every failure of the bridge is caught and turned into false.
    static bool hostCall(core::Engine& engine, std::string_view method);
    static bool hostCall(core::Engine& engine, std::string_view method, std::string_view argument);
};
