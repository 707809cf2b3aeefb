/*
 * Gives each replicated component type a `ReplicatedCodec`: four function pointers that write,
 * read, remove and compare its value on an entity, so that a caller can work through a table
 * without knowing the types. The macro ties a type to its `component_wire` functions through
 * `RowWire`, the row templates build on that, and the tables at the end instantiate them.
 */
#include "ov_sim/net/replica/components.hpp"

#include "ov_base/try.hpp"
#include "ov_sim/component_wire.hpp"

#include <algorithm>
#include <utility>

namespace ov_sim::net::replica {

namespace {

// The payload writer and reader of one component type.
template <class T>
struct RowWire;

// `name` is pasted onto `encode_` and `decode_`, so it must match the function names in
// `component_wire`. A type without such a line has no `RowWire` definition, and a table row for it
// does not compile.
#define OV_REPLICA_WIRE(Type, name)                                                                  \
  template <>                                                                                        \
  struct RowWire<Type> {                                                                             \
    static void encode(Bytes& out, const Type& value) { component_wire::encode_##name(out, value); } \
    static Decoded<Type> decode(Cursor& in) { return component_wire::decode_##name(in); }            \
  };

// Horse and Reins need an encoder too, although they are only received, because `matches_row`
// compares encoded bytes.
OV_REPLICA_WIRE(components::Body, body)
OV_REPLICA_WIRE(components::Health, health)
OV_REPLICA_WIRE(components::Player, player)
OV_REPLICA_WIRE(systems::collision::Footing, footing)
OV_REPLICA_WIRE(fighting::Combat, combat)
OV_REPLICA_WIRE(fighting::Vitals, vitals)
OV_REPLICA_WIRE(systems::climb::Climber, climber)
OV_REPLICA_WIRE(belongings::Wounds, wounds)
OV_REPLICA_WIRE(belongings::Social, social)
OV_REPLICA_WIRE(riding::Rider, rider)
OV_REPLICA_WIRE(fighting::Gear, gear)
OV_REPLICA_WIRE(systems::doors::Indoors, indoors)
OV_REPLICA_WIRE(belongings::Mortal, mortal)
OV_REPLICA_WIRE(boating::Aboard, aboard)
OV_REPLICA_WIRE(riding::Horse, horse)
OV_REPLICA_WIRE(riding::Reins, reins)

#undef OV_REPLICA_WIRE

template <class T>
bool encode_row(const ov_ecs::EntityRef& entity, Bytes& out) {
  const T* value = entity.get<T>();
  // False means the entity lacks the component, and `out` is left untouched.
  if (value == nullptr) return false;
  RowWire<T>::encode(out, *value);
  return true;
}

template <class T>
Decoded<void> decode_row(ov_ecs::EntityMut& entity, Cursor& in) {
  // The whole value is read before the entity is touched, so a fault leaves it as it was.
  OV_TRY(T value, RowWire<T>::decode(in));
  // A component already there is assigned in place; only a missing one is inserted.
  if (T* held = entity.get_mut<T>()) {
    *held = std::move(value);
  } else {
    entity.insert(std::move(value));
  }
  return {};
}

template <class T>
void remove_row(ov_ecs::EntityMut& entity) {
  // Removing a component the entity does not have does nothing, so a repeated removal does no
  // harm.
  if (entity.has<T>()) entity.remove<T>();
}

template <class T>
bool matches_row(ov_ecs::EntityMut& entity, std::span<const std::uint8_t> bytes, Bytes& scratch) {
  // `bytes` must not point into `scratch`, whose old content is lost here, even when the component
  // turns out to be missing.
  scratch.clear();
  const T* value = std::as_const(entity).get<T>();
  if (value == nullptr) return false;
  RowWire<T>::encode(scratch, *value);
  // Equality is that of the wire form: a difference the encoder does not write does not count as a
  // mismatch.
  return std::ranges::equal(scratch, bytes);
}

template <class T>
constexpr ReplicatedCodec table_row() {
  return ReplicatedCodec{&encode_row<T>, &decode_row<T>, &remove_row<T>, &matches_row<T>};
}

// A row of a component that is only ever received.
template <class T>
constexpr ReplicatedCodec received_table_row() {
  // The null encoder marks the row as receive-only, so code that encodes from a table must test
  // the pointer before calling it.
  return ReplicatedCodec{nullptr, &decode_row<T>, &remove_row<T>, &matches_row<T>};
}

}  // namespace

// More rows than `kReplicatedRowCount` fail to compile, but fewer would compile and leave the last
// entries without functions, so change the count together with the rows.
const std::array<ReplicatedCodec, kReplicatedRowCount> REPLICATED_COMPONENTS{
    table_row<components::Body>(),        table_row<components::Health>(),
    table_row<components::Player>(),      table_row<systems::collision::Footing>(),
    table_row<fighting::Combat>(),        table_row<fighting::Vitals>(),
    table_row<systems::climb::Climber>(), table_row<belongings::Wounds>(),
    table_row<belongings::Social>(),      table_row<riding::Rider>(),
    table_row<fighting::Gear>(),          table_row<systems::doors::Indoors>(),
    table_row<belongings::Mortal>(),      table_row<boating::Aboard>(),
};

const ReplicatedCodec kHorseCodec = received_table_row<riding::Horse>();
const ReplicatedCodec kReinsCodec = received_table_row<riding::Reins>();

// Body, Health and Footing use the same functions here as in the table above; the last two rows
// have no encoder.
const std::array<ReplicatedCodec, kHorseRowCount> kHorseRows{
    table_row<components::Body>(),       table_row<components::Health>(),     table_row<systems::collision::Footing>(),
    received_table_row<riding::Horse>(), received_table_row<riding::Reins>(),
};

}  // namespace ov_sim::net::replica
