#include "ads/ui_listener.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "ads/ad_empty.h"
#include "core/engine/engine.h"
#include "core/ui/ui_button.h"

namespace fs = std::filesystem;

namespace {

void collectButtons(core::SceneObject& object, std::vector<core::UIButton*>& out) {
    for (core::UIButton* button : object.getComponents<core::UIButton>()) out.push_back(button);
    for (core::SceneObject* child : object.children()) collectButtons(*child, out);
}

bool startsWith(const fs::path& whole, const fs::path& prefix) {
    auto w = whole.begin();
    for (auto p = prefix.begin(); p != prefix.end(); ++p, ++w) {
        // A trailing separator of the prefix shows up as an empty last step.
        if (p->empty() && std::next(p) == prefix.end()) return true;
        if (w == whole.end() || *w != *p) return false;
    }
    return true;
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
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(begin, end - begin);
        if (!piece.empty() && std::find(entries.begin(), entries.end(), piece) == entries.end())
            entries.emplace_back(piece);
        begin = end + 1;
    }
    return entries;
}

bool UIListener::listed(const std::vector<std::string>& entries, std::string_view path) {
    for (std::string_view entry : entries) {
        if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (!entry.empty() && entry == path) return true;
    }
    return false;
}

std::optional<fs::path> UIListener::resolveUnderDataRoot(const fs::path& dataRoot, const std::string& filePath,
                                                         std::string& refusal) {
    const fs::path given(filePath);
    for (const fs::path& step : given) {
        if (step == "..") {
            refusal = "it steps up with \"..\"";
            return std::nullopt;
        }
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(dataRoot, ec), ec);
    if (ec) {
        refusal = "the data folder cannot be resolved: " + ec.message();
        return std::nullopt;
    }
    const fs::path candidate = given.is_absolute() ? given : dataRoot / given;
    const fs::path target = fs::weakly_canonical(fs::absolute(candidate, ec), ec);
    if (ec) {
        refusal = "it cannot be resolved: " + ec.message();
        return std::nullopt;
    }
    if (!startsWith(target, root)) {
        refusal = "it lies outside the data folder " + root.string();
        return std::nullopt;
    }
    return target;
}

void UIListener::awake() { readList(); }

void UIListener::readList() {
    core::Log& log = engine().log();
    std::string refusal;
    const auto path = resolveUnderDataRoot(engine().dataRoot(), filePath, refusal);
    if (!path) {
        log.warning(fmt::format("UIListener on \"{}\": the button path list \"{}\" was not read: {}; no button becomes "
                                "a native-ad button",
                                object().name(), filePath, refusal));
        return;
    }
    std::error_code ec;
    // Without a list no button is an ad button; the game plays on as it is.
    if (!fs::is_regular_file(*path, ec)) return;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        log.warning(fmt::format("UIListener on \"{}\": the button path list {} could not be opened; no button "
                                "becomes a native-ad button",
                                object().name(), path->string()));
        return;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ADButtonPathList = parseButtonPathList(text);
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
        button->onClick().add([] {
            if (AdEmpty::Instance) AdEmpty::Instance->ADShowNative(true);
        });
    }
}
