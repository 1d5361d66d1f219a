// The native-ad button listener: reading the button path list from the data
// folder, and which buttons at or below its object become native-ad buttons.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/param_name.h"

#include "ads/ads_fixture.h"
#include "ads/ui_listener.h"

namespace {

using ads_testing::AdsTest;
using ads_testing::Lines;

// A menu whose buttons cover the cases of the lists in tests/data/ads/root/lists.
std::string menu(const std::string& listenerSettings) {
    // The settings text is pasted straight after the type's value, inside the same JSON object, so
    // it must be empty or start with a comma. The two children named Twin share the path
    // Menu/Panel/Twin.
    return R"({"name": "Menu", "components": [{"type": "UIListener")" + listenerSettings + R"(}], "children": [
      {"name": "Panel", "children": [
        {"name": "Listed", "components": [{"type": "UIButton"}]},
        {"name": "Twin", "components": [{"type": "UIButton"}]},
        {"name": "Twin", "components": [{"type": "UIButton"}]},
        {"name": "TopLess", "components": [{"type": "UIButton"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "UIButton"}]},
        {"name": "Plain", "components": [{"type": "UIButton"}]}]}]})";
}

// Starts with the comma that menu() needs. The path goes in without JSON escaping, so it must hold
// no quotes or backslashes.
std::string listAt(const std::string& filePath) { return R"(, "filePath": ")" + filePath + "\""; }

class ButtonListener : public AdsTest {
protected:
    // The manager is started before the scene is loaded, and one frame is run afterwards, so the
    // tests look at buttons and list as they stand after that frame.
    void loadMenu(const std::string& listenerSettings, const char* channel = "VIVO") {
        startManager(channel);
        t.loadScene(ads_testing::sceneWith(menu(listenerSettings)), "Menu");
        t.step();
    }
    // The menu's JSON gives its buttons no click listeners of their own, so after loadMenu this
    // count is what the UIListener added.
    std::size_t listeners(const std::string& path) { return button(path).onClick().size(); }
    // Walks the panel's children instead of looking up a path, because one path cannot tell the
    // two Twin buttons apart. The counts come out in child order.
    std::vector<std::size_t> twinListeners() {
        std::vector<std::size_t> out;
        for (core::SceneObject* child : at("Menu/Panel").children())
            if (child->name() == "Twin") out.push_back(child->getComponent<core::UIButton>()->onClick().size());
        return out;
    }
    // Dereferences the component without a check, so a scene with a UIListener on Menu has to be
    // loaded first.
    const UIListener& listener() { return *at("Menu").getComponent<UIListener>(); }
};

// One list file and the number of distinct entries it must give. The CR LF file gives one more
// than the LF file, since its blank line survives as an entry of its own.
struct ListFile {
    const char* label;
    const char* file;
    std::size_t entries;  // an empty CR LF line leaves a lone CR; an empty LF line leaves nothing
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListFile. Without it a failing case would print the struct as raw bytes.
void PrintTo(const ListFile& f, std::ostream* os) { *os << f.label; }

class ListLineEnds : public ButtonListener, public ::testing::WithParamInterface<ListFile> {};

TEST_P(ListLineEnds, ListedButtonsGetOneNativeAdListenerAndTheOthersNone) {
    loadMenu(listAt(GetParam().file));
    EXPECT_EQ(listeners("Menu/Panel/Listed"), 1u) << "listed twice, wired once";
    EXPECT_EQ(twinListeners(), (std::vector<std::size_t>{1, 1})) << "two buttons on one path both get it";
    EXPECT_EQ(listeners("Menu/Panel/TopLess"), 0u) << "an entry without the top object's name matches nothing";
    EXPECT_EQ(listeners("Menu/Panel/Hidden"), 1u) << "inactive buttons are wired too";
    EXPECT_EQ(listeners("Menu/Panel/Plain"), 0u);
    EXPECT_EQ(listener().buttonPathList().size(), GetParam().entries) << "a duplicate is stored once";
}

// Bare LF line ends used to match no button at all.
INSTANTIATE_TEST_SUITE_P(LineEnds, ListLineEnds,
                         ::testing::Values(ListFile{"CrLf", "lists/crlf.txt", 5}, ListFile{"Lf", "lists/lf.txt", 4}),
                         [](const ::testing::TestParamInfo<ListFile>& info) { return std::string(info.param.label); });

TEST_F(ButtonListener, EntriesAreKeptInFileOrderWithTheirCarriageReturns) {
    loadMenu(listAt("lists/crlf.txt"));
    // Listed stands twice in the file but once here, at its first place. The blank line is the
    // second entry, a lone carriage return.
    EXPECT_EQ(listener().buttonPathList(),
              (Lines{"Menu/Panel/Listed\r", "\r", "Menu/Panel/Twin\r", "Panel/TopLess\r", "Menu/Panel/Hidden\r"}));
}

class ListedButtonClick : public ButtonListener, public ::testing::WithParamInterface<const char*> {};

TEST_P(ListedButtonClick, AsksForANativeAdEveryTimeOnEveryChannel) {
    loadMenu(listAt("lists/crlf.txt"), GetParam());
    // Calls and log lines are compared as whole lists below, so recording starts afresh once the
    // menu is up.
    listenAgain();
    click("Menu/Panel/Listed");
    click("Menu/Panel/Listed");
    // Plain is not in the list, so three clicks in all must give two requests, both from Listed.
    click("Menu/Panel/Plain");
    EXPECT_EQ(calls(), (Lines{"ADShowNative", "ADShowNative"}));
    EXPECT_EQ(logLines(), (Lines{"ADShowNative", "ADShowNative"}));
}

INSTANTIATE_TEST_SUITE_P(Channels, ListedButtonClick, ::testing::Values("VIVO", "MI", "OPPO"), testing_support::PrintedName{});

TEST_F(ButtonListener, DefaultListLiesUnderTheDataFolder) {
    loadMenu("");
    // With no filePath in the settings the listener falls back to its default file, which holds
    // this one entry.
    EXPECT_EQ(listener().buttonPathList(), (Lines{"Menu/Panel/Listed\r"}));
    EXPECT_EQ(listeners("Menu/Panel/Listed"), 1u);
}

TEST_F(ButtonListener, MissingListWiresNothingAndSaysNothing) {
    loadMenu(listAt("lists/none.txt"));
    EXPECT_TRUE(listener().buttonPathList().empty());
    EXPECT_EQ(listeners("Menu/Panel/Listed"), 0u);
    // A missing file is silent, unlike a refused path, which logs a line in the tests below.
    EXPECT_EQ(t.logCount("UIListener"), 0u);
}

TEST_F(ButtonListener, ListOutsideTheDataFolderIsRefusedWithAClearLine) {
    const std::string outside = std::filesystem::absolute(std::string(PL_TEST_DATA) + "/ads/outside.txt").string();
    // Three spellings of one file. The second enters lists, goes back up to the data folder and
    // then one level above it, so a check that looks at nothing but the start of the path would
    // let it through.
    for (const std::string& path : {std::string("../outside.txt"), std::string("lists/../../outside.txt"), outside}) {
        SCOPED_TRACE(path);
        // Each round expects exactly one refusal line, so lines from the round before must not be
        // counted.
        listenAgain();
        t.loadScene(ads_testing::sceneWith(menu(listAt(path))), "Menu");
        t.step();
        EXPECT_EQ(listeners("Menu/Panel/Plain"), 0u) << "outside.txt names this button";
        EXPECT_TRUE(listener().buttonPathList().empty());
        EXPECT_EQ(t.logCount("/filePath: the button path list was not read"), 1u);
        EXPECT_EQ(t.logCount("refused"), 1u);
    }
}

TEST_F(ButtonListener, AbsolutePathIsRefusedEvenInsideTheDataFolder) {
    // The same file loads through its relative path in the tests above, so the absolute form is
    // the one reason left to refuse it.
    const std::string inside = std::filesystem::absolute(std::string(PL_TEST_DATA) + "/ads/root/lists/crlf.txt").string();
    loadMenu(listAt(inside));
    EXPECT_EQ(listeners("Menu/Panel/Listed"), 0u);
    EXPECT_EQ(t.logCount("is an absolute path"), 1u);
}

TEST_F(ButtonListener, EmptyLineMatchesNoObjectEvenOneWithoutAName) {
    startManager();
    // The listener and the button share one object whose path is the empty string. The list holds
    // a lone carriage return, which would equal that path if the line end were simply dropped
    // before comparing.
    t.loadScene(ads_testing::sceneWith(R"({"name": "", "components": [
        {"type": "UIListener", "filePath": "lists/crlf.txt"}, {"type": "UIButton"}]})"),
                "Menu");
    t.step();
    // Stops the test here if the nameless root is not found, because the next line dereferences
    // it.
    ASSERT_NE(t.scene().findRoot(""), nullptr);
    EXPECT_EQ(t.scene().findRoot("")->getComponent<core::UIButton>()->onClick().size(), 0u);
}

TEST_F(ButtonListener, ListenerWithoutButtonsSaysSo) {
    startManager();
    // Neither Shop nor its child Label has a UIButton. The expected line begins with the name of
    // the object that holds the listener.
    t.loadScene(ads_testing::sceneWith(R"({"name": "Shop", "components": [{"type": "UIListener"}],
                                          "children": [{"name": "Label"}]})"),
                "Shop");
    t.step();
    EXPECT_EQ(logLines(), (Lines{"Shop下无Button"}));
}

TEST_F(ButtonListener, ButtonsKeepTheirOwnListenersAndAClickWithoutManagerAsksForNothing) {
    loadMenu(listAt("lists/crlf.txt"));
    int own = 0;
    button("Menu/Panel/Listed").onClick().add([&own] { ++own; });
    // The object goes away in the following frame, after which Instance must be null. The listener
    // wired to the button is still there and has to cope with that.
    at("AdManager").destroy();
    t.step();
    ASSERT_EQ(AdEmpty::Instance, nullptr);
    click("Menu/Panel/Listed");
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(calls().empty());
}

TEST(ButtonPathList, SplitsAtLineFeedsKeepingPiecesOnceInOrder) {
    struct Case {
        const char* text;
        Lines entries;
    };
    // Duplicates are compared with their carriage return, so "A" and "A\r" count as two entries.
    // Empty pieces are dropped, and so is a UTF-8 byte order mark at the start. That literal is
    // split in two because the A after \xBF would otherwise be read as a further hex digit.
    const Case cases[] = {
        {"", {}},
        {"A/B", {"A/B"}},
        {"A/B\r", {"A/B\r"}},
        {"A\r\nB\r\nA\r\n", {"A\r", "B\r"}},
        {"\n\n\nA\n", {"A"}},
        {"A\nA\r\n", {"A", "A\r"}},
        {"\xEF\xBB\xBF" "A/B\r\n", {"A/B\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(UIListener::parseButtonPathList(c.text), c.entries) << "text: " << c.text;
}

TEST(ButtonPathList, MatchesAPathWithOrWithoutOneTrailingCarriageReturn) {
    // A path matches an entry that equals it or equals it plus one carriage return. So "D\r"
    // matches "D\r\r" while "D" does not, and "A" fails because a leading part of "A/B" is not
    // enough.
    const Lines entries{"A/B\r", "C", "\r", "D\r\r"};
    EXPECT_TRUE(UIListener::listed(entries, "A/B"));
    EXPECT_TRUE(UIListener::listed(entries, "C"));
    EXPECT_FALSE(UIListener::listed(entries, "")) << "an empty line names nothing";
    EXPECT_FALSE(UIListener::listed(entries, "D")) << "only one CR is a line end";
    EXPECT_TRUE(UIListener::listed(entries, "D\r"));
    EXPECT_FALSE(UIListener::listed(entries, "A"));
}

}  // namespace
