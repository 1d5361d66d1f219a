/*
 * Carries calls between the C++ game and the JavaScript object the page keeps under a named Module
 * property. Outgoing calls run inline script that looks the object up anew each time and turns a
 * missing object, a missing function or a thrown exception into 0, which C++ reads as failure.
 * Incoming calls reach pl_host_post, which finds the bridge through the live pointer set by the
 * constructor and queues the message in its inbox. Outside Emscripten the same methods are stubs
 * that fail.
 */
#include "core/host/web_host_bridge.h"

#include <string>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

namespace core {

namespace {

WebHostBridge* live = nullptr;

// A null argument is sent as a pointer to an empty string, so the separate flag $1 tells the
// script whether to pass on null or a real, possibly empty, string.
int callHost(const std::string& pageObject, const std::string& method, const std::string* argument) {
    // clang-format off
    return EM_ASM_INT({
        var host = Module[UTF8ToString($3)];
        if (!host || typeof host.call !== "function") return 0;
        try {
            return host.call(UTF8ToString($0), $1 ? UTF8ToString($2) : null) === true ? 1 : 0;
        } catch (e) {
            return 0;
        }
    }, method.c_str(), argument ? 1 : 0, argument ? argument->c_str() : "", pageObject.c_str());
    // clang-format on
}

}  // namespace

WebHostBridge::WebHostBridge(std::string pageObject) : pageObject_(std::move(pageObject)) { live = this; }

WebHostBridge::~WebHostBridge() {
    // A later bridge may already have taken over live, and destroying the older one must not cut
    // it off.
    if (live == this) live = nullptr;
}

WebHostBridge* WebHostBridge::current() { return live; }

bool WebHostBridge::callVoid(std::string_view method) { return callHost(pageObject_, std::string(method), nullptr) == 1; }

bool WebHostBridge::callVoid(std::string_view method, std::string_view argument) {
    const std::string text(argument);
    return callHost(pageObject_, std::string(method), &text) == 1;
}

std::optional<std::string> WebHostBridge::staticString(std::string_view field) {
    const std::string name(field);
    // clang-format off
    char* text = reinterpret_cast<char*>(EM_ASM_INT({
        var host = Module[UTF8ToString($1)];
        if (!host || typeof host.staticString !== "function") return 0;
        var value;
        try { value = host.staticString(UTF8ToString($0)); } catch (e) { return 0; }
        if (typeof value !== "string") return 0;
        var size = lengthBytesUTF8(value) + 1;
        var copy = _malloc(size);
        if (copy) stringToUTF8(value, copy, size);
        return copy;
    }, name.c_str(), pageObject_.c_str()));
    // clang-format on
    if (!text) return std::nullopt;
    // The script allocated this buffer with _malloc, so its text is copied out before it is freed
    // here. An empty answer still allocates one byte for its terminator, which keeps it apart from
    // nullopt.
    std::string value(text);
    std::free(text);
    return value;
}

}  // namespace core

// The page's way back: its answer function calls this (web/page.js).
// Null strings arrive as empty ones; with no bridge listening it says so.
extern "C" EMSCRIPTEN_KEEPALIVE int pl_host_post(const char* object, const char* method, const char* argument) {
    core::WebHostBridge* bridge = core::WebHostBridge::current();
    if (!bridge) return 0;
    bridge->inbox().post({object ? object : "", method ? method : "", argument ? argument : ""});
    return 1;
}

#else

namespace core {

WebHostBridge::WebHostBridge(std::string pageObject) : pageObject_(std::move(pageObject)) {}
WebHostBridge::~WebHostBridge() = default;
WebHostBridge* WebHostBridge::current() { return nullptr; }
bool WebHostBridge::callVoid(std::string_view) { return false; }
bool WebHostBridge::callVoid(std::string_view, std::string_view) { return false; }
std::optional<std::string> WebHostBridge::staticString(std::string_view) { return std::nullopt; }

}  // namespace core

#endif
