// chapingAD: asks for an interstitial each time its scene object is shown.
//
// Editor data puts it on screens that should be followed by an ad; the ad
// manager in charge turns the request into a native ad on OPPO.
#pragma once

#include "core/kernel/reflect.h"

class chapingAD : public core::Component {
public:
    static void describe(core::TypeBuilder<chapingAD>& t);

protected:
    void onEnable() override;
};
