// How a component class's settings are read from scene data: the bodies of
// TypeBuilder::field, kept apart from the reflection header so that a
// component's header names its settings without pulling in the JSON library
// and every codec.
//
// Include this where a class's `describe` is compiled: the .cpp that defines
// it, or, for a `describe` written in the class, the files that build the
// class's table (ComponentTypes::add, SceneObject::addComponent, both reach
// it through here). Settings naming an asset (AssetRef) read through here
// too; a class whose setting has a codec of its own module (ClickMessage, a
// sprite) includes that codec's header there as well.
#pragma once

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/message/reflect.h"
#include "core/object/scene_object.h"
#include "core/scene/assets.h"
#include "core/scene/field_codec.h"
#include "core/scene/load_context.h"

namespace core {

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const char* name, M T::*member) {
    info_.fields.push_back({name, [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
                            }});
    return *this;
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const char* name, M T::*member, FieldRule<M> rule) {
    info_.fields.push_back({name, [member, rule](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                M value = static_cast<T&>(c).*member;
                                const std::size_t before = ctx.errors().size();
                                FieldCodec<M>::read(j, value, ctx);
                                if (ctx.errors().size() != before) return;
                                if (rule.holds(value)) static_cast<T&>(c).*member = std::move(value);
                                else ctx.expected(rule.expected, j);
                            }});
    return *this;
}

// Building T's table runs its `describe`, and with it the field bodies above.
template <class T>
T& SceneObject::addComponent() {
    return static_cast<T&>(addComponent(typeInfoOf<T>()));
}

}  // namespace core
