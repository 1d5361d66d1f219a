// UiSystem: lays out, draws and routes pointer input to the screen-space UI
// of one engine.
//
// Canvases list themselves here while enabled, so a frame visits only the
// objects under active canvases, never the whole scene. Layout is worked out
// from the current settings whenever it is needed (each draw, each pointer
// event, each screenRect query), so a resize, a moved element or an object
// switched off takes effect at once and nothing can go stale.
//
// Drawing order: canvases by ascending sortOrder, then each canvas's tree with
// parents before children and earlier siblings first. Pointer presses go the
// other way: only the topmost interactable UIButton under the pointer gets
// one. Inactive objects and disabled components are neither drawn nor hit.
//
// An element with a UIWorldAnchor is laid out from the point of the world it
// follows, through the main camera, in every one of these uses alike.
//
// Pointer positions are in output pixels (origin top-left, y down): the event
// pump scales window points by the device's pixel scale before calling in.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/kernel/engine.h"
#include "core/kernel/ref.h"
#include "core/render/render_device.h"
#include "core/ui/ui_layout.h"

namespace core {

class Canvas;
class Font;
class RenderSystem;
class UIButton;
class UIRect;

class UiSystem : public EngineSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The size of the output the UI fills. Starts as the project's window
    // size; follows the render device every frame once a RenderSystem exists.
    void setOutputSize(int width, int height);
    PixelSize outputSize() const { return output_; }

    // Pointer events from the event pump or a test; `id` tells fingers (and
    // the mouse) apart. pointerDown returns whether a button took the press.
    bool pointerDown(int id, Vec2 pixel);
    void pointerMove(int id, Vec2 pixel);
    void pointerUp(int id, Vec2 pixel);
    // Lets go of every pointer, with releases but no clicks (the window lost focus).
    void cancelPointers();
    // Losing focus lets go of every press, with releases but no clicks.
    void applicationFocus(bool focused) override {
        if (!focused) cancelPointers();
    }

    // The button a press at `pixel` would go to, or null.
    UIButton* buttonAt(Vec2 pixel) const;
    // True when a press at `pixel` would be taken by a UI button.
    bool pointerOverUi(Vec2 pixel) const { return buttonAt(pixel) != nullptr; }
    // True when a press that arrived for this frame was taken by a UI button,
    // so game input can tell that the tap was not meant for it.
    bool pressTakenThisFrame() const { return takenThisFrame_; }

    // Draws every canvas onto `device`, first adopting its output size.
    void draw(RenderDevice& device);

    // The element's rectangle in output pixels; empty under no active canvas.
    Rect screenRectOf(const SceneObject& object) const;
    // The outermost active canvas the object lies under (or on), or null.
    Canvas* canvasOf(const SceneObject& object) const;

    // A font chain for a UI text: `file` relative to the data folder (or
    // absolute), empty for the project's font (the system fonts when the
    // project names none). Loaded once per file.
    std::shared_ptr<Font> font(const std::string& file);

    void beginFrame() override;
    // Starts drawing through the engine's RenderSystem once it has one.
    void hookRenderer();

    // Bookkeeping of the UI components.
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    bool heldOver(const UIButton& button) const;
    // Ends every press on `button` with its release (it is going away).
    void releaseAll(UIButton& button);
    // Shortcut names of the enabled buttons, counted (see UIButton::shortcut).
    void addShortcut(const std::string& name) { ++shortcuts_[name]; }
    void removeShortcut(const std::string& name);

private:
    struct Element {
        SceneObject* object;
        Rect rect;
        Vec2 pixelsPerUnit;
    };
    struct Press {
        ComponentRef<UIButton> button;
        bool over = true;
    };

    // Clicks, for each shortcut that went down this frame, the topmost shown
    // button bound to it, when a tap at its middle would reach it.
    void clickShortcuts();
    // Every shown element in drawing order, into `out` (cleared first).
    void elements(std::vector<Element>& out) const;
    void collect(SceneObject& object, const Placement& parent, const CanvasScale& scale,
                 std::vector<Element>& out) const;
    // Where the element on `object` lies inside `parent`: by its anchors, or
    // at the world point it follows when it has an enabled UIWorldAnchor.
    Placement place(const SceneObject& object, const UIRect& rect, const Placement& parent,
                    const CanvasScale& scale) const;

    Engine& engine_;
    PixelSize output_;
    std::vector<Canvas*> canvases_;  // in the order they were enabled
    std::map<int, Press> presses_;
    bool takenPending_ = false;
    bool takenThisFrame_ = false;
    RenderSystem* renderer_ = nullptr;
    std::unordered_map<std::string, std::shared_ptr<Font>> fonts_;
    std::vector<Element> drawList_;  // kept between frames: drawing allocates nothing once warm
    std::map<std::string, int> shortcuts_;
};

}  // namespace core
