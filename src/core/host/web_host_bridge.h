// WebHostBridge: the host of the game in a web page is a small JavaScript
// object on that page (web/host.js), as the host activity is on Android.
//
// The page sets Module.pillarleapHost to an object with
//   call(method, argument)   argument null for a call without one; true when
//                            the host has that operation and it did not throw
//   staticString(field)      a string, or anything else for none
// and answers through Module.pillarleapHostPost(object, method, argument),
// which lands in this bridge's inbox (delivered in a later frame, as the
// Android host's nativeSendMessage is). Without such an object (the game
// under Node, or a page without the host) every call fails, as on the
// desktop. Only in the web build; one bridge at a time receives answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/host/host_bridge.h"

namespace core {

class WebHostBridge final : public HostBridge {
public:
    WebHostBridge();
    ~WebHostBridge() override;

    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;

    // The bridge the page's answers reach; null when there is none.
    static WebHostBridge* current();
};

}  // namespace core
