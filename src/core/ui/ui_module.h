// The UI module's entry point: what an engine needs to lay out, draw and
// click screen-space canvases.
#pragma once

namespace core {

class Engine;

// Registers Canvas, UIRect, UIText, UIImage, UIButton and UIWorldAnchor for
// scene data and adds the UiSystem; when the engine has a RenderSystem (now
// or later) the UI is drawn over the world through it. Calling it again
// changes nothing.
void installUi(Engine& engine);

}  // namespace core
