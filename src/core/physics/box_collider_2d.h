// BoxCollider2D: a rectangle of `size` (local units, times the world scale)
// centred on the object's origin plus `offset`, turned with the object.
#pragma once

#include "core/physics/collider_2d.h"

namespace core {

class BoxCollider2D : public Collider2D {
public:
    static void describe(TypeBuilder<BoxCollider2D>& t) {
        t.name("BoxCollider2D");
        t.field("size", &BoxCollider2D::size_, physicalVector);
        describeCommon(t);
    }

    Vec2 size() const { return size_; }
    void setSize(Vec2 size) {
        size_ = size;
        shapeChanged();
    }

protected:
    LocalShape localShape() const override { return {false, {size_.x * 0.5f, size_.y * 0.5f}, 0}; }

private:
    Vec2 size_{1, 1};
};

}  // namespace core
