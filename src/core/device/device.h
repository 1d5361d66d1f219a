// Device: what the build runs on, and opening addresses with the system.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

class DataFiles;
class Log;

// What an address handed to Device::openUrl is, by its spelling alone.
enum class AddressKind {
    Web,       // an http: or https: address with a host
    DataPage,  // no scheme: the path of one of the game's own pages (".html") in its data
    Refused,
};

struct AddressCheck {
    AddressKind kind = AddressKind::Refused;
    std::string refusal;  // why, for a refused address
};

// Sorts an address before anything opens it. The system opener (xdg-open on
// Linux) takes whatever it is given: a "file:" or "javascript:" address, an
// argument starting with '-' that it reads as an option, a line break that
// ends up in a log or a desktop file. So only characters a URI may hold are
// accepted (no whitespace, no control or non-ASCII bytes, '%' only as an
// escape), web addresses must be http: or https: with "//" and a host (a
// user name before the host, which can disguise where an address leads, is
// refused too), and anything without a scheme is a path in the game's data.
AddressCheck checkAddress(std::string_view address);

class Device {
public:
    using Opener = std::function<bool(const std::string& url)>;

    // `files` serves the game's own pages; without it only web addresses open.
    Device(Log& log, Platform platform, Opener opener = {}, std::shared_ptr<DataFiles> files = {});

    Platform platform() const { return platform_; }
    DeviceKind kind() const { return deviceKindOf(platform_); }

    // Asks the system to open `url` without a shell: a web address as it is,
    // a page of the game's data (checkAddress) as the "file://" address of
    // that file on disk (a page inside an archive is extracted first, see
    // DataFiles::fileOnDisk). An address checkAddress refuses, or a page that
    // is not in the data, never reaches the opener. Returns false, with one
    // log line that no log switch silences, when the address is refused or
    // the system could not open it.
    bool openUrl(const std::string& url);
    // Every address asked for, in order (for tests).
    const std::vector<std::string>& openedUrls() const { return opened_; }

    // Opens through SDL_OpenURL.
    static bool systemOpener(const std::string& url);

private:
    // The opener's address for a checked page path; empty, with `error` set, when it cannot be opened.
    std::string pageAddress(const std::string& path, std::string& error);

    Log& log_;
    Platform platform_;
    Opener opener_;
    std::shared_ptr<DataFiles> files_;
    std::vector<std::string> opened_;
};

}  // namespace core
