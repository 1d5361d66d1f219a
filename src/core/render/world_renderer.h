// WorldRenderer: what the RenderSystem's world pass draws — sprite renderers
// and particle effects.
//
// A renderer joins its engine's RenderSystem while its component is enabled
// on an active object and leaves when disabled or destroyed, so a frame only
// looks at renderers that can show something, never at the whole scene. It
// reports its world bounds for culling (a spatial index can sit behind the
// same calls), its sorting layer and order for drawing order, and draws
// itself through one camera's view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/render/bounds.h"

namespace core {

class Engine;
class RenderDevice;
class RenderSystem;
class SceneObject;
class Sprite;
struct CameraView;

class WorldRenderer {
public:
    WorldRenderer() = default;
    virtual ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // World-space box of everything it would draw; empty when nothing.
    virtual Bounds bounds() const = 0;
    virtual const std::string& sortingLayerName() const = 0;
    virtual int sortingOrder() const = 0;
    // Whether it has anything to show this frame (fully transparent or sizeless ones do not).
    virtual bool visible() const = 0;
    // Draws in the output pixels of `view`. Called only for renderers whose bounds the view overlaps.
    virtual void draw(RenderDevice& device, const CameraView& view) = 0;
    // The picture it draws, if any: the frame that first shows it has it
    // decoded beforehand, on helper threads beside the others.
    virtual const Sprite* picture() const { return nullptr; }

    bool registered() const { return system_ != nullptr; }

protected:
    // From onEnable: joins the engine's RenderSystem (warns once when the
    // rendering module is not installed); on a sleeping object it joins
    // parked, and is listed when the tree wakes. From onDisable: leaves it.
    void joinRenderSystem(Engine& engine, const SceneObject& owner);
    void leaveRenderSystem();
    RenderSystem* renderSystem() const { return system_; }

private:
    friend class RenderSystem;
    RenderSystem* system_ = nullptr;
    std::size_t slot_ = 0;        // index in the system's list, for removal in constant time
    std::uint64_t sequence_ = 0;  // when it joined: the last tie-breaker of drawing order
    bool parked_ = false;         // registered, but off the list while its tree sleeps
};

}  // namespace core
