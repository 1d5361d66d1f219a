/*
 * Names and classifies platforms, picks the build's platform at compile time, and opens addresses
 * through a replaceable function. openUrl records each request first, then rejects an empty one or
 * passes it to the opener, logging a warning on either failure.
 */
#include "core/device/device.h"

#include <SDL.h>

#include "core/log/log.h"

namespace core {

const char* toString(Platform platform) {
    switch (platform) {
        case Platform::WindowsDesktop: return "WindowsDesktop";
        case Platform::MacDesktop: return "MacDesktop";
        case Platform::LinuxDesktop: return "LinuxDesktop";
        case Platform::IPhone: return "IPhone";
        case Platform::Android: return "Android";
        case Platform::WindowsPhone: return "WindowsPhone";
        case Platform::PS3: return "PS3";
        case Platform::Xbox360: return "Xbox360";
        case Platform::PS4: return "PS4";
        case Platform::XboxOne: return "XboxOne";
        case Platform::Editor: return "Editor";
        case Platform::Other: return "Other";
    }
    // Reached only by a value outside the enumerators, such as a bad cast; the switch has no
    // default, so compilers can warn about an unhandled enumerator.
    return "Other";
}

DeviceKind deviceKindOf(Platform platform) {
    switch (platform) {
        case Platform::WindowsDesktop:
        case Platform::MacDesktop:
        case Platform::LinuxDesktop: return DeviceKind::Desktop;
        case Platform::IPhone:
        case Platform::Android:
        case Platform::WindowsPhone: return DeviceKind::Handheld;
        case Platform::PS3:
        case Platform::Xbox360:
        case Platform::PS4:
        case Platform::XboxOne: return DeviceKind::Console;
        case Platform::Editor:
        case Platform::Other: return DeviceKind::Unknown;
    }
    return DeviceKind::Unknown;
}

// Android is tested first because its compilers also define __linux__, which would otherwise
// select the desktop value.
Platform buildPlatform() {
#if defined(__ANDROID__)
    return Platform::Android;
#elif defined(__APPLE__)
    return Platform::MacDesktop;
#elif defined(_WIN32)
    return Platform::WindowsDesktop;
#elif defined(__linux__)
    return Platform::LinuxDesktop;
#else
    return Platform::Other;
#endif
}

// An empty opener is replaced by the system one, so openUrl can call opener_ without testing it.
Device::Device(Log& log, Platform platform, Opener opener)
    : log_(log), platform_(platform), opener_(opener ? std::move(opener) : Opener(&Device::systemOpener)) {}

// SDL_OpenURL returns 0 on success and -1 on error, hence the comparison.
bool Device::systemOpener(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

bool Device::openUrl(const std::string& url) {
    // Recorded before any check, so opened_ also holds empty and failed requests.
    opened_.push_back(url);
    if (url.empty()) {
        log_.warning("Cannot open an empty address");
        return false;
    }
    if (!opener_(url)) {
        log_.warning("The system could not open \"" + url + "\"");
        return false;
    }
    return true;
}

}  // namespace core
