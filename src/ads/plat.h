// plat: keeps its scene object only on the OPPO channel.
//
// For things only one store wants shown (an OPPO-only ad button, say): at
// set-up, on any other channel, it hides its own object for good. Without an
// ad manager the channel is unknown and the object stays.
#pragma once

#include "core/kernel/reflect.h"
#include "core/kernel/ref.h"

class plat : public core::Component {
public:
    static void describe(core::TypeBuilder<plat>& t);

protected:
    void start() override;

private:
    core::ObjectRef thisObject;
};
