// PLPStatistics: fills the statistics screen with the six stored records,
// each as a fixed caption followed by its number, when the screen's scene
// starts. It only reads the preference store, and only once.
#pragma once

#include "core/reflect/reflect.h"

class PLPStatistics : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPStatistics>& t) { t.name("PLPStatistics"); }

protected:
    void start() override;
};
