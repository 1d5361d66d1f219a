#include "ads/ui_listener.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "ads/ad_empty.h"
#include "core/data/data_files.h"
#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_button.h"

namespace {

void collectButtons(core::SceneObject& object, std::vector<core::UIButton*>& out) {
    for (core::UIButton* button : object.getComponents<core::UIButton>()) out.push_back(button);
    for (core::SceneObject* child : object.children()) collectButtons(*child, out);
}

}  // namespace

void UIListener::describe(core::TypeBuilder<UIListener>& t) {
    t.name("UIListener");
    t.field("filePath", &UIListener::filePath);
}

std::vector<std::string> UIListener::parseButtonPathList(std::string_view text) {
    // An editor on Windows may have saved the list with a byte-order mark, which
    // would otherwise become part of the first path.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    std::vector<std::string> entries;
    // The paths seen so far, as views into `text`: a long list stays linear
    // to read, and the first occurrence keeps its place.
    std::unordered_set<std::string_view> seen;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(begin, end - begin);
        if (!piece.empty() && seen.insert(piece).second) entries.emplace_back(piece);
        begin = end + 1;
    }
    return entries;
}

bool UIListener::listed(const std::vector<std::string>& entries, std::string_view path) {
    for (std::string_view entry : entries) {
        // Shortens only the local view, not the stored entry: "Canvas/Play\r" matches
        // "Canvas/Play".
        if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (!entry.empty() && entry == path) return true;
    }
    return false;
}

void UIListener::awake() { readList(); }

void UIListener::readList() {
    core::DataRead list = engine().files().read(filePath);
    // Without a list no button is an ad button; the game plays on as it is.
    if (list.missing) return;
    if (!list) {
        engine().log().diagnostic(core::LogLevel::Warning,
                                  fmt::format("UIListener on \"{}\": /filePath: the button path list was not read: {}; no "
                                              "button becomes a native-ad button",
                                              object().name(), list.error));
        return;
    }
    ADButtonPathList = parseButtonPathList(list.bytes);
}

void UIListener::start() {
    std::vector<core::UIButton*> buttons;
    collectButtons(object(), buttons);
    if (buttons.empty()) {
        engine().log().info(object().name() + "下无Button");
        return;
    }
    for (core::UIButton* button : buttons) {
        if (!listed(ADButtonPathList, button->object().path())) continue;
        // Captures nothing and looks up the manager at the click, so a manager replaced since
        // start does no harm. Passing true asks for the ad on every channel.
        button->onClick().add([] {
            if (AdEmpty::Instance) AdEmpty::Instance->ADShowNative(true);
        });
    }
}
