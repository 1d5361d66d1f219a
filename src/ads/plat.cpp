/*
 * Hides its object according to the channel, so the manager's awake() must have set Instance and
 * the channel first.
 */
#include "ads/plat.h"

#include "ads/ad_empty.h"
#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"

void plat::describe(core::TypeBuilder<plat>& t) { t.name("plat"); }

void plat::start() {
    thisObject = object();
    if (!AdEmpty::Instance || AdEmpty::Instance->CurrentPlatform() == AdEmpty::platformName::OPPO) return;
    thisObject->setActive(false);
    engine().log().info("成功设置");
}
