// The play screen's user interface on every screen shape a player may have,
// from 4:3 to 21:9, landscape and portrait, and at the ends of the shapes a
// window may take: every button lies wholly on screen and takes a press at
// its centre, and elements drawn square stay square. One engine goes through all the shapes in turn, as a window being
// resized would, so a layout that kept anything from the previous size fails.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/canvas.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_system.h"
#include "support/test_engine.h"

namespace {

struct Shape {
    const char* name;
    int width, height;
};

const Shape shapes[] = {
    {"4:3", 1024, 768}, {"16:9", 1920, 1080}, {"9:16", 1080, 1920}, {"21:9", 2560, 1080}, {"9:20", 1080, 2400},
    // The ends of the shapes a window may take, and a square between them.
    {"9:21", 1080, 2520}, {"1:1", 1000, 1000}, {"the smallest 21:9 window", 630, 270},
    {"the smallest 9:21 window", 270, 630},
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string str(const core::Rect& r) {
    std::ostringstream os;
    os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
    return os.str();
}

// Square by design: a fixed square size, or stretched over a square parent
// with the same inset on both axes.
bool designedSquare(const core::SceneObject& o) {
    const auto* r = o.getComponent<core::UIRect>();
    if (!r || r->size.x != r->size.y) return false;
    if (r->anchorMin == r->anchorMax) return r->size.x > 0;
    const bool stretchedWhole = r->anchorMin == core::Vec2{0, 0} && r->anchorMax == core::Vec2{1, 1};
    return stretchedWhole && o.parent() && designedSquare(*o.parent());
}

class ScreenShapes : public ::testing::Test {
protected:
    void SetUp() override {
        core::installUi(t.engine());
        t.loadScene(readText(std::string(PL_TEST_DATA) + "/ui/ScreenShapes.json"), "ScreenShapes");
        ui = t->system<core::UiSystem>();
        t.scene().forEachObject([&](core::SceneObject& o) {
            if (o.getComponent<core::Canvas>()) canvases.push_back(&o);
        });
    }
    // Shows one canvas alone: the play screen never shows two that overlap.
    void showOnly(const core::SceneObject* shown) {
        for (core::SceneObject* c : canvases) c->setActive(c == shown);
    }
    std::vector<core::SceneObject*> under(core::SceneObject& canvas, bool (*pick)(const core::SceneObject&)) {
        std::vector<core::SceneObject*> out;
        std::vector<core::SceneObject*> stack{&canvas};
        while (!stack.empty()) {
            core::SceneObject* o = stack.back();
            stack.pop_back();
            if (pick(*o)) out.push_back(o);
            for (core::SceneObject* c : o->children()) stack.push_back(c);
        }
        return out;
    }
    static bool isButton(const core::SceneObject& o) { return o.getComponent<core::UIButton>() != nullptr; }
    static bool isSquare(const core::SceneObject& o) { return designedSquare(o); }

    testing_support::TestEngine t;
    core::UiSystem* ui = nullptr;
    std::vector<core::SceneObject*> canvases;
};

TEST_F(ScreenShapes, EveryButtonIsOnScreenAndTakesAPressAtItsCentre) {
    ASSERT_EQ(canvases.size(), 3u);
    int checked = 0;
    for (const Shape& shape : shapes) {
        ui->setOutputSize(shape.width, shape.height);
        const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
        for (core::SceneObject* canvas : canvases) {
            showOnly(canvas);
            for (core::SceneObject* b : under(*canvas, isButton)) {
                SCOPED_TRACE(std::string(shape.name) + " " + canvas->name() + "/" + b->name());
                const core::Rect r = ui->screenRectOf(*b);
                EXPECT_FALSE(r.empty()) << "laid out as " << str(r);
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h)
                    << "rect " << str(r) << " reaches outside the " << w << " x " << h << " output";
                const core::UIButton* hit = ui->buttonAt(r.center());
                EXPECT_EQ(hit, b->getComponent<core::UIButton>())
                    << "a press at " << r.center().x << ", " << r.center().y << " went to "
                    << (hit ? hit->object().name() : std::string("nothing"));
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, static_cast<int>(std::size(shapes)) * 10) << "buttons checked over all shapes";
}

TEST_F(ScreenShapes, SquareElementsStaySquareAndKeepTheirShareOfTheScreen) {
    for (const Shape& shape : shapes) {
        ui->setOutputSize(shape.width, shape.height);
        showOnly(nullptr);
        int squares = 0;
        for (core::SceneObject* canvas : canvases) {
            canvas->setActive(true);
            for (core::SceneObject* o : under(*canvas, isSquare)) {
                SCOPED_TRACE(std::string(shape.name) + " " + canvas->name() + "/" + o->name());
                const core::Rect r = ui->screenRectOf(*o);
                EXPECT_NEAR(r.w, r.h, 0.01f * r.w) << "drawn as " << str(r);
                // Not shrunk to nothing on the narrowest screens: at least a
                // fingertip's share of the shorter side.
                EXPECT_GE(r.w, 0.04f * static_cast<float>(std::min(shape.width, shape.height))) << "drawn as " << str(r);
                ++squares;
            }
            canvas->setActive(false);
        }
        EXPECT_EQ(squares, 14) << shape.name << ": square elements found";
    }
}

}  // namespace
