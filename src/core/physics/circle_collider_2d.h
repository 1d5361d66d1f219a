// CircleCollider2D: a circle of `radius` (local units, times the larger of the
// object's world x and y scale) centred on the object's origin plus `offset`.
#pragma once

#include "core/physics/collider_2d.h"

namespace core {

class CircleCollider2D : public Collider2D {
public:
    static void describe(TypeBuilder<CircleCollider2D>& t) {
        t.name("CircleCollider2D");
        t.field("radius", &CircleCollider2D::radius_, physicalLength);
        describeCommon(t);
    }

    float radius() const { return radius_; }
    void setRadius(float radius) {
        radius_ = radius;
        shapeChanged();
    }

protected:
    LocalShape localShape() const override { return {true, {}, radius_}; }

private:
    float radius_ = 0.5f;
};

}  // namespace core
