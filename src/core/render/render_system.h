// RenderSystem: draws the scene through one RenderDevice each frame.
//
// World pass: every active Camera (orthographic, following its object) draws
// the sprite renderers and particle effects it can see, ordered by sorting
// layer (project.json's drawing order), then order in layer. Objects outside
// a camera's view cost nothing to draw. Overlay pass: drawing hooks added with
// addOverlay (the user interface) run after the world, in the order added.
// Windowed devices present at the end of render(); offscreen ones keep the
// picture for screenshots.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kernel/engine.h"
#include "core/render/render_device.h"

namespace core {

class Camera;
class Sprite;
class SpriteDecoder;
class WorldRenderer;

class RenderSystem : public EngineSystem {
public:
    // A null device is replaced by an offscreen one of the project window's size.
    RenderSystem(Engine& engine, std::unique_ptr<RenderDevice> device);
    ~RenderSystem() override;

    RenderDevice& device() { return *device_; }
    Engine& engine() { return engine_; }

    using Overlay = std::function<void(RenderDevice&)>;
    void addOverlay(Overlay overlay);
    // Adds to a list the pictures an overlay is to draw, so that the frame
    // that first shows them has them decoded beforehand with the world's.
    using PictureLister = std::function<void(std::vector<const Sprite*>&)>;
    void addPictureLister(PictureLister lister);

    void render() override;
    // Renders one frame now (whatever the engine's rendering flag) and writes it as PNG.
    // Returns an empty string on success, else the error.
    std::string screenshot(const std::string& path);

    // Cameras join while enabled on an active object (Camera does this itself).
    void addCamera(Camera& camera);
    void removeCamera(Camera& camera);
    // The active camera tagged "MainCamera", else the first to become active; nullptr when none is.
    Camera* mainCamera() const;
    std::size_t cameraCount() const;

    // World renderers join while enabled on an active object (WorldRenderer
    // does this itself); one on a sleeping tree joins parked.
    void addRenderer(WorldRenderer& renderer, bool parked = false);
    void removeRenderer(WorldRenderer& renderer);
    // Registered renderers, parked ones included.
    std::size_t rendererCount() const;
    // Those a frame looks at: trees asleep far from the camera are left out.
    std::size_t listedRendererCount() const;

    // Renderers of a sleeping tree leave the list, and come back when it
    // wakes (see core/sleep/tree_sleep.h).
    void parkTree(SceneObject& root);
    void unparkTree(SceneObject& root);

    // What the last frame drawn did, for tests and benchmarks.
    struct FrameStats {
        int cameras = 0;
        int renderersConsidered = 0;  // registered and with something to show, summed over cameras
        int renderersDrawn = 0;       // of those, inside a camera's view
    };
    const FrameStats& lastFrame() const;

private:
    // The world and overlay passes, without presenting.
    void drawFrame();
    void decodeWaitingSprites(SpriteDecoder& decoder);
    void list(WorldRenderer& renderer);
    void unlist(WorldRenderer& renderer);

    struct Impl;
    Engine& engine_;
    std::unique_ptr<RenderDevice> device_;
    std::vector<Overlay> overlays_;
    std::vector<PictureLister> pictureListers_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace core
