/*
 * Ties the field names used in scene data to members of the three play records, through one
 * describe overload for each record. The strings must match the data exactly, odd spellings such
 * as startParamater included, so renaming a member must leave its string alone.
 */
#include "play/play_records.h"

#include "core/kernel/field_codec.h"

namespace Pillarleap::Types {

void describe(core::RecordFields<Powerup>& f) {
    f("startFunction", &Powerup::startFunction);
    f("startParamater", &Powerup::startParamater);
    f("duration", &Powerup::duration);
    f("endFunction", &Powerup::endFunction);
    f("endParamater", &Powerup::endParamater);
    f("icon", &Powerup::icon);
}

void describe(core::RecordFields<LoopingBackground>& f) {
    f("backgroundObject", &LoopingBackground::backgroundObject);
    f("animationSpeed", &LoopingBackground::animationSpeed);
    f("animationOffset", &LoopingBackground::animationOffset);
}

void describe(core::RecordFields<LandingBonus>& f) {
    f("landDistance", &LandingBonus::landDistance);
    f("bonusValue", &LandingBonus::bonusValue);
}

}  // namespace Pillarleap::Types
