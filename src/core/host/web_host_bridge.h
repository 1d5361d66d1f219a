// WebHostBridge: the host of the game in a web page is a small JavaScript
// object on that page (web/host.js), as the host activity is on Android.
//
// The page sets a property of Module, named by the game, to an object with
//   call(method, argument)   argument null for a call without one; true when
//                            the host has that operation and it did not throw
//   staticString(field)      a string, or anything else for none
// and answers by calling the exported pl_host_post(object, method, argument),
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
    // `pageObject`: the name of the Module property the page puts its host in.
    explicit WebHostBridge(std::string pageObject);
    ~WebHostBridge() override;

    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;

    // The bridge the page's answers reach; null when there is none.
    static WebHostBridge* current();

private:
    std::string pageObject_;
};

}  // namespace core
