/*
 * Adds the ad components to the caller's registry; the full class headers are needed because
 * add<T>() is instantiated here.
 */
#include "ads/ad_components.h"

#include "ads/ad_empty.h"
#include "ads/chaping_ad.h"
#include "ads/game_over.h"
#include "ads/plat.h"
#include "ads/ui_listener.h"
#include "core/kernel/component_types.h"

void registerAdComponents(core::ComponentTypes& types) {
    types.add<AdEmpty>();
    types.add<UIListener>();
    types.add<chapingAD>();
    types.add<GameOver>();
    types.add<plat>();
}
