// The type registry: each component type's name, fields (for scene files and the
// inspector) and public operations (for named operations and button wiring).
//
// A component type registers once with
//     registry.add<Manager>("match.Manager")
//         .field("timeInSeconds", &Manager::timeInSeconds)
//         .op("StartTimer", &Manager::StartTimer);
// Fields are read from JSON through FieldCodec<T>, which knows plain values, GLM vectors,
// enums (EnumNames<E>), lists, plain records (a static reflect(RecordBuilder<R>&)),
// Ref<T> paths and asset references.
#pragma once

#include "engine/core/object/TypeInfo.hpp"

namespace engine {

// Which per-frame hooks T overrides, found at compile time.
template <class T> constexpr unsigned hooksOf();

} // namespace engine

#include "engine/core/object/FieldCodec.hpp"
#include "engine/core/object/Reflection.inl"
