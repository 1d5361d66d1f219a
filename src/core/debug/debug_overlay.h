// DebugOverlay: a developer's view of what the engine is doing, toggled by a key.
//
// When shown it draws, over everything else, the physics shapes of the Box2D
// world as the main camera sees them (through Box2D's own b2Draw interface,
// in its colours: static green, kinematic blue, dynamic pink, asleep or
// disabled grey) and a panel with the frame time, the fixed steps run this
// frame, and the object and body counts. Shapes wholly outside the output
// cost no drawing. Hidden, it costs one button read per frame.
//
// The toggle is the virtual button "DebugOverlay"; when the project's input
// map does not define it, it is bound to F3. The engine's rendering module
// must be installed for it to draw; physics is optional (no shapes, no bodies).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/kernel/engine.h"

namespace core {

class Font;
class RenderDevice;
class RenderSystem;

class DebugOverlay : public EngineSystem {
public:
    static constexpr const char* toggleButton = "DebugOverlay";
    static constexpr const char* defaultKey = "F3";

    explicit DebugOverlay(Engine& engine);
    ~DebugOverlay() override;
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // What the panel shows, as of the moment it is asked for.
    struct Readings {
        float frameMilliseconds = 0;  // real (unscaled) time of this frame
        int fixedSteps = 0;           // run so far in this frame
        std::size_t objects = 0;
        std::size_t bodies = 0;
    };
    Readings readings() const;
    // The panel's lines for `r`.
    static std::vector<std::string> panelLines(const Readings& r);

    // What the last draw did, for tests.
    struct DrawStats {
        int shapesDrawn = 0;    // shapes at least partly inside the output
        int shapesSkipped = 0;  // shapes wholly outside it
        int panelLines = 0;
    };
    const DrawStats& lastDraw() const { return lastDraw_; }

    // Draws the shapes and the panel onto `device` when visible.
    void draw(RenderDevice& device);

    void beginFrame() override;
    void fixedStep(float dt) override;
    // Starts drawing through the engine's RenderSystem once it has one.
    void hookRenderer();

private:
    class ShapeDrawer;

    void drawShapes(RenderDevice& device);
    void drawPanel(RenderDevice& device);

    Engine& engine_;
    RenderSystem* renderer_ = nullptr;
    std::unique_ptr<ShapeDrawer> shapes_;
    std::shared_ptr<Font> font_;
    bool fontLoaded_ = false;
    bool visible_ = false;
    int fixedSteps_ = 0;
    DrawStats lastDraw_;
};

// Adds the overlay (once) and binds its toggle. Install it after the
// rendering and UI modules so that it draws on top of the user interface.
DebugOverlay& installDebugOverlay(Engine& engine);

}  // namespace core
