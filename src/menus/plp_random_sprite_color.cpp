#include "menus/plp_random_sprite_color.h"

#include <cmath>

#include "core/kernel/engine.h"
#include "core/render/sprite_renderer.h"

namespace Pillarleap {

void PLPRandomSpriteColor::start() {
    if (colors.empty()) return;
    auto pick = static_cast<std::size_t>(std::floor(engine().random().value() * static_cast<float>(colors.size())));
    // A draw just below 1 times a long list can round up to the count itself.
    if (pick >= colors.size()) pick = colors.size() - 1;
    if (auto* sprite = object().getComponent<core::SpriteRenderer>()) sprite->color = colors[pick];
}

}  // namespace Pillarleap
