/*
 * Turns the tree under each live canvas into a flat list of elements with pixel rectangles, from
 * which drawing, hit tests and shortcuts all work. elements() picks the outermost canvases and
 * collect() walks down from them, while screenRectOf() repeats the placing for one object's chain
 * of parents. Drawing reads the list forwards and buttonAt() backwards, so what is drawn last is
 * hit first. Presses are kept by pointer id, and one that ends leaves the map before its button is
 * told, since listeners may call back in.
 */
#include "core/ui/ui_system.h"

#include <algorithm>

#include "core/render/camera.h"
#include "core/render/font.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/canvas.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_graphic.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_world_anchor.h"

namespace core {
namespace {

bool shown(const SceneObject& o) { return o.activeInHierarchy() && !o.destroyed(); }

bool enabledOn(const Component* c) { return c && c->enabled(); }

Vec2 scaleOf(const SceneObject& o) { return o.localScale().xy(); }

// The canvas component on `o` that counts: enabled, on a shown object.
Canvas* liveCanvas(const SceneObject& o) {
    Canvas* c = o.getComponent<Canvas>();
    return enabledOn(c) && shown(o) ? c : nullptr;
}

}  // namespace

UiSystem::UiSystem(Engine& engine)
    : engine_(engine),
      output_{engine.scenes().project().window.width, engine.scenes().project().window.height} {}

UiSystem::~UiSystem() = default;

void UiSystem::setOutputSize(int width, int height) { output_ = {std::max(width, 0), std::max(height, 0)}; }

void UiSystem::addCanvas(Canvas& canvas) {
    // The pointers are raw, so a canvas must be removed before it is destroyed. Listed twice, it
    // would also be drawn twice.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

Canvas* UiSystem::canvasOf(const SceneObject& object) const {
    Canvas* outermost = nullptr;
    // Each live canvas further up replaces the last one found: for a button under canvas B under
    // canvas A, the result is A.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (Canvas* c = liveCanvas(*o)) outermost = c;
    return outermost;
}

// Only the canvas has to be live here. Objects below it are not tested as collect() tests them, so
// a switched-off element still gets a rectangle.
Rect UiSystem::screenRectOf(const SceneObject& object) const {
    std::vector<const SceneObject*> chain;
    const SceneObject* root = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent()) {
        chain.push_back(o);
        if (liveCanvas(*o)) root = o;
    }
    if (!root) return {};
    const Canvas& canvas = *root->getComponent<Canvas>();
    const CanvasScale scale = canvasScale(output_, canvas.referenceSize, canvas.matchWidthOrHeight);
    if (scale.logicalSize.x <= 0 || scale.logicalSize.y <= 0) return {};
    Placement placement = canvasPlacement(scale);
    // Down from just below the canvas to the object itself.
    auto it = std::find(chain.begin(), chain.end(), root);
    // The chain runs from the object upwards, so stepping back from the root goes parent to child:
    // with {label, panel, canvas} it places the panel, then the label. For the canvas's own object
    // no step runs and the whole canvas is returned.
    while (it != chain.begin()) {
        --it;
        const UIRect* r = (*it)->getComponent<UIRect>();
        if (enabledOn(r)) placement = place(**it, *r, placement, scale);
    }
    return toPixels(placement, scale);
}

Placement UiSystem::place(const SceneObject& object, const UIRect& rect, const Placement& parent,
                          const CanvasScale& scale) const {
    if (const UIWorldAnchor* anchor = object.getComponent<UIWorldAnchor>(); enabledOn(anchor))
        if (const Camera* camera = Camera::main(engine_)) {
            // The view of the output the UI fills, which is the one the world is drawn on.
            const CameraView view =
                camera->viewFor(output_);
            const Vec2 point = worldToCanvasPoint(view, scale, anchor->worldPoint());
            const Placement placed = placeAtPoint(parent, point, rect.anchoring(), scaleOf(object));
            if (!anchor->keepOnScreen) return placed;
            // The first placement only measures the overhang: an element reaching left to x = -12
            // is placed again with 12 added to the point.
            return placeAtPoint(parent, point + moveOntoCanvas(placed, scale.logicalSize), rect.anchoring(),
                                scaleOf(object));
        }
    return placeInside(parent, rect.anchoring(), scaleOf(object));
}

void UiSystem::collect(SceneObject& object, const Placement& parent, const CanvasScale& scale,
                       std::vector<Element>& out) const {
    // Drops the whole subtree, since children are reached only through their parent.
    if (!shown(object)) return;
    Placement here = parent;
    // An object without a UIRect takes its parent's rectangle, so plain grouping objects change nothing.
    if (const UIRect* r = object.getComponent<UIRect>(); enabledOn(r)) here = place(object, *r, parent, scale);
    // Added before its children, which gives the order that drawing and the backward hit search
    // rely on. An object without a UIRect is listed too, with its parent's rectangle.
    out.push_back({&object, toPixels(here, scale), pixelsPerUnit(here, scale)});
    for (SceneObject* child : object.children()) collect(*child, here, scale, out);
}

void UiSystem::elements(std::vector<Element>& out) const {
    out.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases_) {
        if (!c->isActiveAndEnabled()) continue;
        // A disabled canvas on the way up does not count, so a canvas below it becomes a root of
        // its own.
        const SceneObject* up = c->object().parent();
        while (up && !liveCanvas(*up)) up = up->parent();
        if (!up) roots.push_back(c);  // an inner canvas is drawn as part of its outer one
    }
    // Stable, so canvases with equal sortOrder keep the order they were enabled in: orders 1, 0, 1
    // draw as second, first, third.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });

    for (Canvas* c : roots) {
        const CanvasScale scale = canvasScale(output_, c->referenceSize, c->matchWidthOrHeight);
        if (scale.logicalSize.x <= 0 || scale.logicalSize.y <= 0) continue;
        const Placement whole = canvasPlacement(scale);
        SceneObject& root = c->object();
        // The canvas's own object covers the whole canvas, whether or not it has a UIRect.
        out.push_back({&root, toPixels(whole, scale), pixelsPerUnit(whole, scale)});
        for (SceneObject* child : root.children()) collect(*child, whole, scale, out);
    }
}

void UiSystem::draw(RenderDevice& device) {
    const PixelSize size = device.outputSize();
    // Adopted before the layout, so this frame already fits the new size.
    if (size != output_) setOutputSize(size.width, size.height);
    elements(drawList_);
    for (const Element& e : drawList_) {
        const UIButton* button = e.object->getComponent<UIButton>();
        const UiDrawContext context{*this, e.rect, e.pixelsPerUnit, enabledOn(button) ? button->tint() : Color{}};
        for (const auto& component : e.object->components()) {
            if (!component->enabled()) continue;
            if (auto* graphic = dynamic_cast<UiGraphic*>(component.get())) graphic->drawUi(device, context);
        }
    }
}

UIButton* UiSystem::buttonAt(Vec2 pixel) const {
    std::vector<Element> all;
    elements(all);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        UIButton* b = it->object->getComponent<UIButton>();
        // A button that fails a test does not end the search, so a non-interactable one lets the
        // press through to a button beneath it.
        if (enabledOn(b) && b->interactable && it->rect.contains(pixel)) return b;
    }
    return nullptr;
}

bool UiSystem::pointerDown(int id, Vec2 pixel) {
    if (auto old = presses_.find(id); old != presses_.end()) {
        // The pump lost this pointer's release: end the old press, without a click.
        ComponentRef<UIButton> stale = old->second.button;
        presses_.erase(old);
        if (stale) stale->release();
    }
    UIButton* b = buttonAt(pixel);
    if (!b) return false;
    // Stored before press() runs, so that heldOver() is already true for its listeners and
    // releaseAll() can find the press.
    presses_[id] = {ComponentRef<UIButton>(b), true};
    // Held until the next beginFrame(), which makes it that frame's answer.
    takenPending_ = true;
    b->press();
    return true;
}

void UiSystem::pointerMove(int id, Vec2 pixel) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    UIButton* b = it->second.button.get();
    // Sliding off keeps the press and only clears the flag; sliding back sets it again.
    it->second.over = b && buttonAt(pixel) == b;
}

void UiSystem::pointerUp(int id, Vec2 pixel) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    // Forgotten before any listener runs: a listener may switch the button off, which releases it again.
    ComponentRef<UIButton> pressed = it->second.button;
    presses_.erase(it);
    UIButton* b = pressed.get();
    if (!b) return;
    // Tested before release(), whose listeners may move or hide elements.
    const bool over = buttonAt(pixel) == b;
    b->release();
    // The reference is read again because a release listener may have destroyed the button.
    if (over && pressed) pressed->click();
}

void UiSystem::cancelPointers() {
    std::map<int, Press> all;
    // Emptied first, so a releaseAll() made from a listener finds no press to release a second
    // time.
    all.swap(presses_);
    for (auto& [id, press] : all)
        if (UIButton* b = press.button.get()) b->release();
}

void UiSystem::releaseAll(UIButton& button) {
    std::vector<int> ids;
    for (const auto& [id, press] : presses_)
        if (press.button.get() == &button) ids.push_back(id);
    for (int id : ids) presses_.erase(id);
    // One release for each pointer: a button held by pointers 0 and 1 is released twice, after
    // both entries are gone.
    for (std::size_t i = 0; i < ids.size(); ++i) button.release();
}

void UiSystem::removeShortcut(const std::string& name) {
    auto it = shortcuts_.find(name);
    // Buttons may share a name: a count of 2 drops to 1 and stays, while 1 drops to 0 and the name
    // is no longer polled.
    if (it != shortcuts_.end() && --it->second <= 0) shortcuts_.erase(it);
}

void UiSystem::clickShortcuts() {
    std::vector<const std::string*> pressed;
    for (const auto& [name, count] : shortcuts_)
        if (engine_.input().getButtonDown(name)) pressed.push_back(&name);
    if (pressed.empty()) return;
    std::vector<Element> all;
    elements(all);
    std::vector<ComponentRef<UIButton>> clicks;
    for (const std::string* name : pressed) {
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            UIButton* b = it->object->getComponent<UIButton>();
            if (!enabledOn(b) || !b->interactable || b->shortcut != *name) continue;
            if (buttonAt(it->rect.center()) == b) clicks.emplace_back(b);
            // The topmost bound button decides. If it is covered at its centre, no lower button
            // with the same shortcut is tried.
            break;
        }
    }
    // Clicked after the search: a click may switch off or destroy other buttons.
    for (auto& b : clicks)
        if (b) b->click();
}

bool UiSystem::heldOver(const UIButton& button) const {
    return std::any_of(presses_.begin(), presses_.end(),
                       [&](const auto& p) { return p.second.over && p.second.button.get() == &button; });
}

std::shared_ptr<Font> UiSystem::font(const std::string& file) {
    auto it = fonts_.find(file);
    if (it != fonts_.end()) return it->second;
    const std::string& chosen = file.empty() ? engine_.scenes().project().font : file;
    auto loaded = Font::loadFromData(engine_.files(), chosen, engine_.log());
    // Kept under the name asked for, so the empty name has its own entry. The result is stored
    // whatever it is, so each name is loaded once.
    fonts_[file] = loaded;
    return loaded;
}

void UiSystem::hookRenderer() {
    // A set renderer_ also means already hooked; without this test every beginFrame() would add
    // another overlay.
    if (renderer_) return;
    renderer_ = engine_.system<RenderSystem>();
    if (!renderer_) return;
    // Both callbacks capture this system, so they must not be called after it is destroyed.
    renderer_->addOverlay([this](RenderDevice& device) { draw(device); });
    renderer_->addPictureLister([this](std::vector<const Sprite*>& out) {
        std::vector<Element> shown;
        elements(shown);
        for (const Element& e : shown)
            for (const auto& component : e.object->components()) {
                if (!component->enabled()) continue;
                if (auto* graphic = dynamic_cast<const UiGraphic*>(component.get()))
                    if (const Sprite* p = graphic->picture()) out.push_back(p);
            }
    });
}

void UiSystem::beginFrame() {
    // Handing the flag over and clearing it reports a taken press for one frame only.
    takenThisFrame_ = takenPending_;
    takenPending_ = false;
    hookRenderer();
    if (renderer_) {
        const PixelSize size = renderer_->device().outputSize();
        setOutputSize(size.width, size.height);
    }
    // Runs after the size update, because finding the buttons needs the current layout.
    clickShortcuts();
}

}  // namespace core
