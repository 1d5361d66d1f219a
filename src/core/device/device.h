// Device: what the build runs on, and opening addresses with the system.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace core {

enum class Platform {
    WindowsDesktop,
    MacDesktop,
    LinuxDesktop,
    IPhone,
    Android,
    WindowsPhone,
    PS3,
    Xbox360,
    PS4,
    XboxOne,
    Editor,
    Other,
};

enum class DeviceKind { Desktop, Handheld, Console, Unknown };

const char* toString(Platform platform);
DeviceKind deviceKindOf(Platform platform);
// The platform this binary was built for.
Platform buildPlatform();

class Log;

class Device {
public:
    using Opener = std::function<bool(const std::string& url)>;

    Device(Log& log, Platform platform, Opener opener = {});

    Platform platform() const { return platform_; }
    DeviceKind kind() const { return deviceKindOf(platform_); }

    // Asks the system to open `url` (a browser for web addresses), without a
    // shell. Returns false and logs when the system refuses.
    bool openUrl(const std::string& url);
    // Every address asked for, in order (for tests).
    const std::vector<std::string>& openedUrls() const { return opened_; }

    // Opens through SDL_OpenURL.
    static bool systemOpener(const std::string& url);

private:
    Log& log_;
    Platform platform_;
    Opener opener_;
    std::vector<std::string> opened_;
};

}  // namespace core
