// Small edits the play controller makes to the objects its settings name:
// each skips quietly when the reference is unset, since those objects are
// optional in a scene's data.
#pragma once

#include <string>
#include <string_view>

#include "core/kernel/ref.h"
#include "core/kernel/scene_object.h"
#include "core/ui/ui_text.h"

namespace Pillarleap {

inline void setActiveIfSet(const core::ObjectRef& ref, bool active) {
    if (core::SceneObject* o = ref.get()) o->setActive(active);
}

// Shows `text` on the UI text of the descendant at `path` (inactive ones included).
inline void setTextAt(const core::SceneObject& parent, std::string_view path, const std::string& text) {
    if (core::SceneObject* o = parent.find(path))
        if (auto* t = o->getComponent<core::UIText>()) t->setText(text);
}

}  // namespace Pillarleap
