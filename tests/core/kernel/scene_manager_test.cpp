// The scene list, loading by name at the end of the frame, and the project file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/kernel/scene_manager.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

// A data folder with a project and three tiny scenes.
struct DataFolder {
    std::filesystem::path root;
    // The folder's name joins the run's seed and the running test's name, so different tests here
    // do not share files. It needs a running test, because current_test_info() is null outside
    // one.
    DataFolder() {
        root = std::filesystem::temp_directory_path() /
               ("pl_scenes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates the root along with the subfolder. Opening a file for writing does not create
        // missing folders, so this has to come before the writes.
        std::filesystem::create_directories(root / "scenes");
        // A plain name stands for scenes/<name>.json, while the object form gives its file
        // explicitly. The place in the list is the scene's index: MainMenu 0, Game 1, Stats 2.
        write("project.json", R"({"scenes": ["MainMenu", "Game", {"name": "Stats", "file": "scenes/Statistics.json"}]})");
        write("scenes/MainMenu.json", R"({"objects": [{"name": "Title"}]})");
        write("scenes/Game.json", R"({"objects": [{"name": "Controller", "tag": "GameController"}]})");
        write("scenes/Statistics.json", R"({"objects": [{"name": "Table"}]})");
    }
    // Removes the whole tree. The tests declare the folder before the engine, so the engine is
    // destroyed first and the files outlast it.
    ~DataFolder() { std::filesystem::remove_all(root); }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once. Writing to an existing path replaces its content.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
};

// Points the engine at the test's folder and leaves the other settings at their defaults.
core::EngineConfig configFor(const DataFolder& d) {
    core::EngineConfig c;
    c.dataRoot = d.root;
    return c;
}

}  // namespace

// loadNow switches at once, whereas requestLoad just notes the wish until the frame ends. Of two
// requests in one frame the later replaces the earlier, so Game is never seen.
TEST(SceneManager, LoadsByNameAtTheEndOfTheFrameAndTheLastRequestWins) {
    DataFolder data;
    TestEngine t(configFor(data));
    // The project must be read before a scene can be loaded by its name. An empty list means there
    // were no errors.
    ASSERT_TRUE(t->scenes().loadProject().empty());
    ASSERT_TRUE(t->scenes().loadNow("MainMenu"));
    EXPECT_EQ(t->scenes().currentIndex(), 0);
    t->scenes().requestLoad("Game");
    t->scenes().requestLoad("Stats");
    EXPECT_EQ(t->scenes().currentName(), "MainMenu") << "a load never runs in the middle of a frame";
    t.step();
    EXPECT_EQ(t->scenes().currentName(), "Stats");
    // Stats is third in the project's list, so its index is 2.
    EXPECT_EQ(t->scenes().currentIndex(), 2);
    EXPECT_NE(t.scene().find("Table"), nullptr);
    EXPECT_EQ(t.scene().find("Title"), nullptr);
}

// Tries both forms of request, by name and by index. The project has three scenes, indices 0 to 2,
// so 7 is out of range. Each bad request leaves one log line and the current scene stays.
TEST(SceneManager, UnknownSceneIsLoggedAndIgnored) {
    DataFolder data;
    TestEngine t(configFor(data));
    ASSERT_TRUE(t->scenes().loadProject().empty());
    ASSERT_TRUE(t->scenes().loadNow("MainMenu"));
    t->scenes().requestLoad("Credits");
    t->scenes().requestLoad(7);
    t.step();
    EXPECT_EQ(t->scenes().currentName(), "MainMenu");
    EXPECT_EQ(t.logCount("Credits"), 1u);
    EXPECT_EQ(t.logCount("index 7"), 1u);
}

TEST(SceneManager, NotifiesListenersAfterTheNewSceneWoke) {
    DataFolder data;
    // Replaces the folder's plain Game scene with one that holds a Probe, before the engine reads
    // it.
    data.write("scenes/Game.json", R"({"objects": [{"name": "P", "components": [{"type": "Probe", "label": "p"}]}]})");
    TestEngine t(configFor(data));
    ASSERT_TRUE(t->scenes().loadProject().empty());
    std::vector<std::string> seen;
    // Records the newest journal entry at the moment of the call. This relies on the scene having
    // a Probe, since back() needs a journal that is not empty.
    t->scenes().onSceneLoaded([&](const std::string& name, int index) {
        seen.push_back(name + " " + std::to_string(index) + " after " +
                       testing_support::Probe::journal().back());
    });
    ASSERT_TRUE(t->scenes().loadNow("Game"));
    // The last entry is p:enable, so the listener is called after awake and enable but before
    // start.
    EXPECT_EQ(seen, (std::vector<std::string>{"Game 1 after p:enable"}));
}

// A faulty project text and the words its first error must contain, most often the JSON path
// followed by the problem.
struct ProjectCase {
    const char* name;
    const char* json;
    const char* error;
};

class BrokenProject : public testing::TestWithParam<ProjectCase> {};

// Passes the text in directly, so no file is needed; the second argument is the name that has to
// appear at the start of the error.
TEST_P(BrokenProject, NamesTheFileThePathAndTheProblem) {
    TestEngine t;
    auto errors = t->scenes().loadProjectJson(GetParam().json, "data/project.json");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(GetParam().error), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].rfind("data/project.json", 0), 0u) << errors[0];
}

// The duplicate is reported at the later entry: in Game, Menu, Game that is /scenes/2. Sizes run
// from 1 to 16384, so -5 and 20000 are both refused with a path. A width of 3e333 is beyond a
// double and fails as JSON before any field is looked at, so no path is expected there. Scene
// files and the font are refused when they lead out of the data folder, be it by ".." or by an
// absolute path.
INSTANTIATE_TEST_SUITE_P(
    SceneManager, BrokenProject,
    testing::Values(ProjectCase{"DuplicateScene", R"({"scenes": ["Game", "Menu", "Game"]})",
                                "/scenes/2: scene \"Game\" is listed twice"},
                    ProjectCase{"SceneNotAName", R"({"scenes": [3]})", "/scenes/0: expected a scene name"},
                    ProjectCase{"EmptySceneName", R"({"scenes": [""]})", "/scenes/0: a scene needs a name"},
                    ProjectCase{"BadWindow", R"({"window": {"width": -5}})", "/window/width: expected a whole number"},
                    ProjectCase{"BadInput", R"({"input": {"Jump": "Space"}})", "/input/Jump: expected a list"},
                    ProjectCase{"UnknownKey", R"({"scene": []})", "/scene: unknown field"},
                    ProjectCase{"SceneFileOutOfTheData", R"({"scenes": [{"name": "Game", "file": "../Game.json"}]})",
                                "/scenes/0/file: refused:"},
                    ProjectCase{"SceneNameNotText", R"({"scenes": [{"name": 3}]})", "/scenes/0/name: expected a string"},
                    ProjectCase{"SceneUnknownField", R"({"scenes": [{"name": "Game", "path": "x"}]})",
                                "/scenes/0/path: unknown field \"path\""},
                    ProjectCase{"WindowTooTall", R"({"window": {"height": 20000}})",
                                "/window/height: expected a whole number of pixels from 1 to 16384, got the number 20000"},
                    ProjectCase{"WindowTitleNotText", R"({"window": {"title": 1}})", "/window/title: expected a string"},
                    ProjectCase{"WindowUnknownField", R"({"window": {"depth": 1}})", "/window/depth: unknown field"},
                    ProjectCase{"LayerNotAName", R"({"sortingLayers": ["Default", 2]})", "/sortingLayers/1: expected a string"},
                    ProjectCase{"KeyNotAName", R"({"input": {"Jump": ["Space", 7]}})", "/input/Jump/1: expected a string"},
                    ProjectCase{"FontOutOfTheData", R"({"font": "/etc/fonts/x.ttf"})", "/font: refused:"},
                    ProjectCase{"NotAnObject", R"([1])", "/: expected an object"},
                    ProjectCase{"NotJson", R"({)", "not valid JSON"},
                    ProjectCase{"NumberOverflow", R"({"window": {"width": 3e333}})", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows a mapping from the project's text to the query a game would make: key J is bound to the
// button Jump.
TEST(SceneManager, ProjectInputMapReachesTheVirtualButtons) {
    TestEngine t;
    ASSERT_TRUE(t->scenes().loadProjectJson(R"({"input": {"Jump": ["J"]}})", "p.json").empty());
    // The key event comes before the step, and the button reads as newly pressed once that frame
    // has run.
    t->input().keyDown("J");
    t.step();
    EXPECT_TRUE(t->input().getButtonDown("Jump"));
}
