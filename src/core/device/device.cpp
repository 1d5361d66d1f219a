#include "core/device/device.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/data/data_files.h"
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

Platform buildPlatform() {
#if defined(__ANDROID__)
    // Tested before __linux__, which Android compilers define as well.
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

namespace {

bool isUnreserved(char c) {
    // The cast matters: passing a negative char to std::isalnum is undefined behaviour, and bytes
    // from 0x80 up are negative where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The characters RFC 3986 lets a URI hold, '%' aside.
bool isUriCharacter(char c) {
    return isUnreserved(c) || std::string_view(":/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

AddressCheck refuse(std::string why) { return {AddressKind::Refused, std::move(why)}; }

// "host", "host:port" or "[v6 address]:port"; `authority` holds no user name.
bool isHostAndPort(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    // Brackets set an IPv6 address apart, because its own colons would otherwise look like the one
    // before the port. "[::1]:80" gives inside "::1" and port "80"; "[]" and "[::1]:" are refused.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view inside = host.substr(1, close - 1);
        if (!std::all_of(inside.begin(), inside.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; }))
            return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        port = rest.empty() ? rest : rest.substr(1);
        if (!rest.empty() && port.empty()) return false;
    } else {
        // Only the first colon splits, so in "a:1:2" the port is "1:2", which the digit test at
        // the end refuses.
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) return false;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-') return false;
        if (!std::all_of(host.begin(), host.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }))
            return false;
    }
    // An absent port is an empty string and passes both tests; a colon with nothing after it was
    // refused above.
    return port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool endsWithPage(std::string_view path) {
    // Takes the last five bytes, or the whole path when it is shorter: "a.HTM" is lowered to
    // "a.htm", whose last four bytes match.
    const std::string tail = lower(path.substr(path.size() >= 5 ? path.size() - 5 : 0));
    return tail == ".html" || (tail.size() >= 4 && tail.substr(tail.size() - 4) == ".htm");
}

// A disk path as the path of a "file://" address: every byte but the
// unreserved ones and '/' %-escaped.
std::string fileAddress(std::string_view path) {
    std::string out = "file://";
    for (char c : path) {
        if (isUnreserved(c) || c == '/') out += c;
        else out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace

AddressCheck checkAddress(std::string_view address) {
    if (address.empty()) return refuse("it is an empty address");
    if (address.front() == '-') return refuse("it starts with '-', which the system opener would take for an option");
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto byte = static_cast<unsigned char>(address[i]);
        if (byte <= 0x20 || byte == 0x7f) return refuse("it holds whitespace or a control character");
        if (byte >= 0x80) return refuse("it holds characters outside ASCII (an address spells them as %-escapes)");
        if (address[i] == '%') {
            // Both hex digits must be inside the address: in "a%2" i is 1 and 3 >= 3 refuses it. A
            // valid escape is then stepped over whole.
            if (i + 2 >= address.size() || !isHex(address[i + 1]) || !isHex(address[i + 2]))
                return refuse("it holds a '%' that starts no %-escape");
            i += 2;
        } else if (!isUriCharacter(address[i])) {
            return refuse(fmt::format("it holds '{}', which an address may not hold", address[i]));
        }
    }

    // A scheme is letters, digits, '+', '-' or '.' after a first letter, ending at the first ':' before any '/'.
    const std::size_t colon = address.find(':');
    // In "a/b:c" the slash at 1 comes before the colon at 3, so there is no scheme, and the data
    // page tests below refuse it for the ':'.
    const std::size_t slash = address.find_first_of("/?#");
    const bool hasScheme = colon != std::string_view::npos && colon > 0 && (slash == std::string_view::npos || colon < slash) &&
                           std::isalpha(static_cast<unsigned char>(address.front())) &&
                           std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                           });
    if (!hasScheme) {
        // A data page is a file path, not yet escaped; fileAddress does that later, so an escape
        // written here would be escaped a second time.
        if (address.find_first_of("?#%:") != std::string_view::npos)
            return refuse("a page of the game's data is a plain path, without '?', '#', '%' or ':'");
        if (!endsWithPage(address)) return refuse("it is neither a web address nor a page (\".html\") of the game's data");
        return {AddressKind::DataPage, {}};
    }
    // Compared in lower case, so "HTTPS:" is accepted too.
    const std::string scheme = lower(address.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return refuse(fmt::format("only http: and https: addresses and the game's own pages open, not {}:", scheme));
    const std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return refuse("a web address goes on with \"//\" and a host after its scheme");
    // The host part runs from after "//" to the next '/', '?' or '#': in "//host:80/x" that is at
    // 9, so 7 characters, "host:80". With none of them find_first_of gives npos, and substr stops
    // at the end.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (authority.find('@') != std::string_view::npos)
        return refuse("it names a user before the host, which can disguise where it leads");
    if (!isHostAndPort(authority)) return refuse("it names no well-formed host");
    return {AddressKind::Web, {}};
}

// An empty opener falls back to systemOpener; log is kept by reference and must outlive the
// device.
Device::Device(Log& log, Platform platform, Opener opener, std::shared_ptr<DataFiles> files)
    : log_(log),
      platform_(platform),
      opener_(opener ? std::move(opener) : Opener(&Device::systemOpener)),
      files_(std::move(files)) {}

bool Device::systemOpener(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

std::string Device::pageAddress(const std::string& path, std::string& error) {
    if (!files_) {
        error = "the game's own pages cannot be opened here (no data)";
        return {};
    }
    const auto onDisk = files_->fileOnDisk(path, error);
    // An empty result marks failure for openUrl, and fileOnDisk has been given error to say why.
    if (!onDisk) return {};
    return fileAddress(*onDisk);
}

bool Device::openUrl(const std::string& url) {
    // Recorded before any test, so refused addresses are listed too.
    opened_.push_back(url);
    // The address as the log shows it: what a refused one holds may not be printable.
    const std::string shown = fmt::format("{:?}", url.substr(0, 200));
    const AddressCheck check = checkAddress(url);
    if (check.kind == AddressKind::Refused) {
        log_.diagnostic(LogLevel::Warning, fmt::format("Refused to open {}: {}", shown, check.refusal));
        return false;
    }
    std::string target = url;
    if (check.kind == AddressKind::DataPage) {
        std::string error;
        target = pageAddress(url, error);
        if (target.empty()) {
            log_.diagnostic(LogLevel::Warning, fmt::format("Refused to open {}: {}", shown, error));
            return false;
        }
    }
    if (!opener_(target)) {
        log_.diagnostic(LogLevel::Warning, fmt::format("The system could not open {}", fmt::format("{:?}", target)));
        return false;
    }
    return true;
}

}  // namespace core
