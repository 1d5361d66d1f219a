/*
 * Forwards each enabling to the ad manager; without one, nothing is requested.
 */
#include "ads/chaping_ad.h"

#include "ads/ad_empty.h"
#include "core/kernel/reflect.h"

void chapingAD::describe(core::TypeBuilder<chapingAD>& t) { t.name("chapingAD"); }

void chapingAD::onEnable() {
    if (AdEmpty::Instance) AdEmpty::Instance->ADShowChaPing();
}
