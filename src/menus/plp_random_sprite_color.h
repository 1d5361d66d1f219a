// PLPRandomSpriteColor: tints its object's sprite with a colour picked at
// random from a list, alpha included, so that copies of one object vary.
#pragma once

#include <vector>

#include "core/math/vec.h"
#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPRandomSpriteColor : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPRandomSpriteColor>& t) {
        t.name("PLPRandomSpriteColor");
        t.field("colors", &PLPRandomSpriteColor::colors);
    }

    // Settings.
    std::vector<core::Color> colors;

protected:
    void start() override;
};

}  // namespace Pillarleap
