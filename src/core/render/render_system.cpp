#include "core/render/render_system.h"

#include <algorithm>
#include <cstdint>

#include "core/kernel/scene_object.h"
#include "core/render/camera.h"
#include "core/render/sprite.h"
#include "core/render/world_renderer.h"
#include "core/kernel/assets.h"
#include "core/kernel/project.h"
#include "core/kernel/scene_manager.h"

namespace core {

namespace {

// One renderer to draw in this camera's pass, with its drawing-order key.
struct DrawItem {
    int layer;
    int order;
    std::uint64_t sequence;
    WorldRenderer* renderer;
};

}  // namespace

struct RenderSystem::Impl {
    std::vector<Camera*> cameras;  // in the order they became active
    std::vector<WorldRenderer*> renderers;  // listed: looked at every frame
    std::size_t parked = 0;                 // registered, asleep with their trees
    std::size_t decodedUpTo = 0;            // asset count when no sprite was left to decode
    std::size_t gatheredAt = 0;             // asset count when waiting sprites were last decoded together
    std::uint64_t presented = 0;            // frames presented on a window
    std::uint64_t nextSequence = 1;
    std::vector<Camera*> passCameras;  // reused each frame: no allocation per frame
    std::vector<DrawItem> items;
    FrameStats stats;
};

RenderSystem::RenderSystem(Engine& engine, std::unique_ptr<RenderDevice> device)
    : engine_(engine), device_(std::move(device)), impl_(std::make_unique<Impl>()) {
    if (!device_) {
        const WindowSettings& w = engine_.scenes().project().window;
        device_ = RenderDevice::createOffscreen(w.width, w.height, engine_.log());
    }
    // A size SDL refuses still leaves a device to draw on, so device() never fails.
    if (!device_) device_ = RenderDevice::createOffscreen(1, 1, engine_.log());
}

RenderSystem::~RenderSystem() {
    // Whatever is still registered must not reach back into a gone system.
    for (WorldRenderer* r : impl_->renderers) r->system_ = nullptr;
    for (Camera* c : impl_->cameras) c->system_ = nullptr;
}

void RenderSystem::addOverlay(Overlay overlay) { overlays_.push_back(std::move(overlay)); }

void RenderSystem::addPictureLister(PictureLister lister) { pictureListers_.push_back(std::move(lister)); }

void RenderSystem::addCamera(Camera& camera) {
    if (std::find(impl_->cameras.begin(), impl_->cameras.end(), &camera) == impl_->cameras.end())
        impl_->cameras.push_back(&camera);
}

void RenderSystem::removeCamera(Camera& camera) { std::erase(impl_->cameras, &camera); }

std::size_t RenderSystem::cameraCount() const { return impl_->cameras.size(); }

Camera* RenderSystem::mainCamera() const {
    for (Camera* c : impl_->cameras)
        if (c->object().compareTag("MainCamera")) return c;
    return impl_->cameras.empty() ? nullptr : impl_->cameras.front();
}

void RenderSystem::addRenderer(WorldRenderer& renderer, bool parked) {
    if (renderer.system_ == this) return;
    renderer.system_ = this;
    renderer.sequence_ = impl_->nextSequence++;
    renderer.parked_ = parked;
    if (parked) ++impl_->parked;
    else list(renderer);
}

void RenderSystem::list(WorldRenderer& renderer) {
    renderer.slot_ = impl_->renderers.size();
    impl_->renderers.push_back(&renderer);
}

void RenderSystem::unlist(WorldRenderer& renderer) {
    auto& list = impl_->renderers;
    // Drawing order comes from the sort key, not the list, so the last entry may take the hole.
    WorldRenderer* last = list.back();
    list[renderer.slot_] = last;
    last->slot_ = renderer.slot_;
    list.pop_back();
}

void RenderSystem::removeRenderer(WorldRenderer& renderer) {
    if (renderer.system_ != this) return;
    if (renderer.parked_) {
        renderer.parked_ = false;
        --impl_->parked;
    } else {
        unlist(renderer);
    }
    renderer.system_ = nullptr;
}

void RenderSystem::parkTree(SceneObject& root) {
    root.forEachInSubtree<WorldRenderer>([&](WorldRenderer& r) {
        if (r.system_ != this || r.parked_) return;
        unlist(r);
        r.parked_ = true;
        ++impl_->parked;
    });
}

void RenderSystem::unparkTree(SceneObject& root) {
    // Back with the sequence it joined with, so drawing order is as before.
    root.forEachInSubtree<WorldRenderer>([&](WorldRenderer& r) {
        if (r.system_ != this || !r.parked_) return;
        r.parked_ = false;
        --impl_->parked;
        list(r);
    });
}

std::size_t RenderSystem::rendererCount() const { return impl_->renderers.size() + impl_->parked; }

std::size_t RenderSystem::listedRendererCount() const { return impl_->renderers.size(); }

const RenderSystem::FrameStats& RenderSystem::lastFrame() const { return impl_->stats; }

void RenderSystem::drawFrame() {
    Impl& m = *impl_;
    m.stats = {};
    SpriteDecoder decoder;  // done by the end of the frame
    decodeWaitingSprites(decoder);
    RenderDevice& d = *device_;
    // A window's device keeps its own copy of the pixels: each picture goes
    // up as soon as it is decoded, in the order the helpers take them, and
    // its decoded copy goes with it, so that no more than a few are ever
    // held decoded at once (out-of-view ones included).
    if (!d.offscreen())
        for (const Sprite* sprite : decoder.sprites()) sprite->texture(d);
    d.setClip(std::nullopt);
    const Camera* main = mainCamera();
    d.clear(main ? main->backgroundColor : Color{0, 0, 0, 1});

    m.passCameras = m.cameras;
    std::stable_sort(m.passCameras.begin(), m.passCameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const Project& project = engine_.scenes().project();
    const PixelSize output = d.outputSize();
    for (Camera* camera : m.passCameras) {
        ++m.stats.cameras;
        const CameraView view = camera->viewFor(output);
        const Bounds seen = view.worldRect();
        m.items.clear();
        for (WorldRenderer* r : m.renderers) {
            if (!r->visible()) continue;
            ++m.stats.renderersConsidered;
            if (!r->bounds().overlaps(seen)) continue;
            m.items.push_back({project.sortingLayerOrder(r->sortingLayerName()), r->sortingOrder(), r->sequence_, r});
        }
        std::sort(m.items.begin(), m.items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            return a.sequence < b.sequence;
        });
        for (const DrawItem& item : m.items) item.renderer->draw(d, view);
        m.stats.renderersDrawn += static_cast<int>(m.items.size());
    }

    d.setClip(std::nullopt);
    // By index: an overlay may add another.
    for (std::size_t i = 0; i < overlays_.size(); ++i) overlays_[i](d);
}

void RenderSystem::render() {
    drawFrame();
    if (device_->offscreen()) return;
    device_->present();
    // Pictures decode when first drawn; on a window, one still waiting is
    // decoded and uploaded after each frame but the first (whose start the
    // player waits on), so that none is left to stall the frame that first
    // shows it (a panel appearing at game over). Once none is left, the
    // cache is not looked at again until it holds more assets.
    if (impl_->presented++ == 0) return;
    Assets& assets = engine_.assets();
    if (assets.loadedCount() == impl_->decodedUpTo) return;
    bool decoded = false;
    assets.visitLoaded<Sprite>([&](const Sprite& sprite) {
        decoded = sprite.decodePending();
        if (decoded) sprite.texture(*device_);
        return decoded;
    });
    if (!decoded) impl_->decodedUpTo = assets.loadedCount();
}

// Pictures decode when first drawn: the first frame of a scene would decode
// its many one after another. Whenever the asset cache has grown (a scene
// loaded), the sprites still waiting that this frame's renderers and
// overlays show are decoded on helper threads while the frame is drawn,
// each by whichever thread comes to it first. Those the scene names but
// does not show yet (a hidden panel) are left for the frames after.
void RenderSystem::decodeWaitingSprites(SpriteDecoder& decoder) {
    Assets& assets = engine_.assets();
    if (assets.loadedCount() == impl_->gatheredAt) return;
    impl_->gatheredAt = assets.loadedCount();
    std::vector<const Sprite*> shown;
    for (const WorldRenderer* r : impl_->renderers)
        if (const Sprite* p = r->picture(); p && r->visible()) shown.push_back(p);
    for (const PictureLister& lister : pictureListers_) lister(shown);
    std::erase_if(shown, [](const Sprite* s) { return !s->waitsForDecode(); });
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    if (shown.size() > 1) decoder.start(std::move(shown));
}

std::string RenderSystem::screenshot(const std::string& path) {
    drawFrame();
    const PngSaveResult saved = device_->savePng(path);
    if (!device_->offscreen()) device_->present();
    return saved.error;
}

}  // namespace core
