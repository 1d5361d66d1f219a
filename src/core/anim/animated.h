// Properties that clip animation can drive on components of other modules.
// Sprite renderers, UI texts and images implement AnimatedAlpha; UI rects
// implement AnimatedOffset. The Animation component finds them on its target
// objects by class (SceneObject::forEachComponent).
#pragma once

#include "core/math/vec.h"

namespace core {

class AnimatedAlpha {
public:
    virtual ~AnimatedAlpha() = default;
    virtual float animatedAlpha() const = 0;
    virtual void setAnimatedAlpha(float alpha) = 0;
};

class AnimatedOffset {
public:
    virtual ~AnimatedOffset() = default;
    virtual Vec2 animatedOffset() const = 0;
    virtual void setAnimatedOffset(Vec2 offset) = 0;
};

}  // namespace core
