// This file defines the one description of the events section's entries: for every log kind, the event type
// the replica builds and the order, wire form and field of each value the entry carries. The reader
// (event_wire.cpp) and the writer (event_writer.cpp) both walk it, so the two cannot disagree on an order;
// docs/events_wire.md tables it for people.
//
// A description is `describe(io, event)`: it names the event's fields in wire order through the operations of
// a field walker `io`. A field whose type differs from its wire form goes through a local value: the value is
// made from the field, handed to `io`, and written back, so one description serves a walker that reads (the
// local is overwritten) and one that writes (the write-back changes a copy). The walkers' operations:
//
//   id(v)                 an id, u32 varint, never 0
//   u32(v)                any u32 varint
//   u8(v)                 one byte, any value
//   flag(v)               a bool byte, 0 or 1
//   choice(n, v)          one byte below n
//   enumeration(n, v)     a u64 varint below n
//   item(v)               an item kind: enumeration(66)
//   f32(v)                4 bytes of an f32, held as f64
//   vec2(x, z), vec3(x, y, z)   two or three f32 values
//   opt_id(v)             presence byte and an id; 0 in `v` stands for none
//   opt_u32(v), opt_f32(v), opt_choice(n, v, bad), opt_enumeration(n, v), opt_item(v)
//   text(v), opt_text(v), title(v), line(v)   texts; `title` refers to the title table, `line` to a kept copy
//   ids(v), bytes(v), item_amounts(v)         lists of at most 256
//   state7(v), pick7(variant, spell, number)
//
// The operations made of others (vec2, vec3, item, opt_item) are the same for every walker: a walker derives
// from `Compounds<Walker>` and defines the rest.
//
// Kinds with two event types in the program (26: the jump of a knight and of a horse; 85: the law's offence
// and the heed's standing drop) read into the first; the writer also takes the second.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/systems/acts/social.hpp"
#include "ov_sim/systems/acts/wake.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/discovery.hpp"
#include "ov_sim/systems/doors.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/director.hpp"
#include "ov_sim/systems/foes/spawn.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/systems/life/inns.hpp"
#include "ov_sim/systems/life/wildlife.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/systems/player/jump.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/systems/trader/restock.hpp"
#include "ov_sim/systems/travel.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::net::replica::event_fields {

namespace sy = ov_sim::systems;

// The event type the replica builds for each log kind, in kind order.
#define OV_EVENT_WIRE_KINDS(X)                                                                                   \
  X(0, ov_sim::PlayerSpawned)                                                                                    \
  X(1, sy::player::SwingStarted)                                                                                 \
  X(2, sy::player::ChargeStarted)                                                                                \
  X(3, sy::player::ChargeFull)                                                                                   \
  X(4, sy::combat::SwingImpact)                                                                                  \
  X(5, sy::combat::BlowLanded)                                                                                   \
  X(6, sy::player::SpellCast)                                                                                    \
  X(7, sy::player::NoMana)                                                                                       \
  X(8, sy::player::NoSpellbook)                                                                                  \
  X(9, sy::combat::SkillLevelUp)                                                                                 \
  X(10, sy::combat::TitleChanged)                                                                                \
  X(11, sy::items::GearNeedsSkill)                                                                               \
  X(12, sy::combat::FoeFrozen)                                                                                   \
  X(13, sy::combat::FoeShattered)                                                                                \
  X(14, sy::player::ProjectileLaunched)                                                                          \
  X(15, sy::combat::ProjectileHit)                                                                               \
  X(16, sy::combat::BlowBlocked)                                                                                 \
  X(17, sy::combat::BlowParried)                                                                                 \
  X(18, sy::combat::GuardBroken)                                                                                 \
  X(19, sy::combat::PlayerHurt)                                                                                  \
  X(20, sy::fighters::AttackWindUp)                                                                              \
  X(21, sy::fighters::AttackStrike)                                                                              \
  X(22, sy::foes::spawn::FoeSpawned)                                                                             \
  X(23, sy::combat::FoeSlain)                                                                                    \
  X(24, sy::foes::waves::WaveStarted)                                                                            \
  X(25, sy::foes::waves::WaveCleared)                                                                            \
  X(26, sy::player::Jumped)                                                                                      \
  X(27, sy::climb::ClimbEvent)                                                                                   \
  X(28, sy::collision::Landed)                                                                                   \
  X(29, sy::collision::Splashed)                                                                                 \
  X(30, sy::horse::Dodged)                                                                                       \
  X(31, sy::combat::PlayerDied)                                                                                  \
  X(32, sy::horse::ReinsTaken)                                                                                   \
  X(33, sy::horse::RodeAlong)                                                                                    \
  X(34, sy::horse::Mounted)                                                                                      \
  X(35, sy::horse::Dismounted)                                                                                   \
  X(36, sy::horse::HorseCalled)                                                                                  \
  X(37, sy::horse::Embarked)                                                                                     \
  X(38, sy::horse::Disembarked)                                                                                  \
  X(39, sy::horse::NoLanding)                                                                                    \
  X(40, sy::horse::OarStroke)                                                                                    \
  X(41, sy::horse::BoatBump)                                                                                     \
  X(42, sy::items::PartnersTended)                                                                               \
  X(43, sy::acts::SocialActStarted)                                                                              \
  X(44, sy::horse::HorseTrampled)                                                                                \
  X(45, sy::combat::PlayerDowned)                                                                                \
  X(46, sy::acts::Revived)                                                                                       \
  X(47, sy::acts::WakeStarted)                                                                                   \
  X(48, sy::acts::WokeUp)                                                                                        \
  X(49, ov_sim::belongings::SackChanged)                                                                         \
  X(50, sy::acts::ScrollReading)                                                                                 \
  X(51, sy::items::StashRefused)                                                                                 \
  X(52, sy::barber::BarberResult)                                                                                \
  X(53, sy::barber::LooksChanged)                                                                                \
  X(54, sy::acts::BledOut)                                                                                       \
  X(55, BackInFight)                                                                                             \
  X(56, sy::acts::PartyDefeated)                                                                                 \
  X(57, EmptySignal)                                                                                             \
  X(58, sy::combat::AnimalHit)                                                                                   \
  X(59, sy::combat::WildKilled)                                                                                  \
  X(60, sy::combat::BeastHit)                                                                                    \
  X(61, sy::combat::BeastSlain)                                                                                  \
  X(62, sy::life::WildStartled)                                                                                  \
  X(63, sy::life::WildSplash)                                                                                    \
  X(64, ov_sim::belongings::LootDropped)                                                                         \
  X(65, sy::items::LootTaken)                                                                                    \
  X(66, sy::items::ItemUsed)                                                                                     \
  X(67, sy::items::PackFull)                                                                                     \
  X(68, sy::items::ItemNotNeeded)                                                                                \
  X(69, sy::items::ItemRefused)                                                                                  \
  X(70, sy::player::Healed)                                                                                      \
  X(71, sy::player::HealingWindCast)                                                                             \
  X(72, sy::combat::LightningLeap)                                                                               \
  X(73, sy::combat::FoeRooted)                                                                                   \
  X(74, sy::trader::BoughtFromTrader)                                                                            \
  X(75, sy::trader::SoldToTrader)                                                                                \
  X(76, sy::trader::TooPoorToBuy)                                                                                \
  X(77, sy::trader::TraderAway)                                                                                  \
  X(78, sy::trader::TraderRestocked)                                                                             \
  X(79, sy::items::ChestPlaced)                                                                                  \
  X(80, sy::items::ChestOpened)                                                                                  \
  X(81, sy::foes::camps::CampCleared)                                                                            \
  X(82, ov_sim::events::PersonCall)                                                                              \
  X(83, BellsRung)                                                                                               \
  X(84, sy::fighters::FighterFelled)                                                                             \
  X(85, ov_sim::events::Offence)                                                                                 \
  X(86, sy::foes::waves::FinalWaveCleared)                                                                       \
  X(87, sy::foes::director::RunEnded)                                                                            \
  X(88, sy::travel::WaystoneFound)                                                                               \
  X(89, sy::travel::MarkFound)                                                                                   \
  X(90, sy::travel::JourneyStarted)                                                                              \
  X(91, sy::travel::JourneyArrived)                                                                              \
  X(92, sy::travel::TravelFailed)                                                                                \
  X(93, ov_sim::events::DoorOpened)                                                                              \
  X(94, ov_sim::events::DoorClosed)                                                                              \
  X(95, ov_sim::events::DoorBarred)                                                                              \
  X(96, sy::doors::EnteredRoom)                                                                                  \
  X(97, sy::doors::ChangedFloor)                                                                                 \
  X(98, sy::doors::LeftRoom)                                                                                     \
  X(99, ov_sim::events::ContainerSearched)                                                                       \
  X(100, ov_sim::events::LawNotice)                                                                              \
  X(101, sy::trade::TalkLine)                                                                                    \
  X(102, sy::life::InnNight)                                                                                     \
  X(103, sy::acts::PlayerWoke)                                                                                   \
  X(104, sy::postings::PostingEvent)

// Calls `f.template operator()<E>()` with the event type of `kind` (below 105) and returns its result.
template <class R, class F>
R with_event_type(std::uint8_t kind, F&& f) {
  switch (kind) {
#define OV_EVENT_WIRE_CASE(k, T) \
  case k:                        \
    return f.template operator()<T>();
    OV_EVENT_WIRE_KINDS(OV_EVENT_WIRE_CASE)
#undef OV_EVENT_WIRE_CASE
    default:
      return f.template operator()<EmptySignal>();
  }
}

// A value of an enumeration or an integer as the byte the wire carries, and back.
template <class T>
std::uint8_t to_byte(T value) {
  return static_cast<std::uint8_t>(value);
}
template <class T>
void from_byte(T& field, std::uint8_t value) {
  field = static_cast<T>(value);
}

// The walker operations made of the others, for a walker `Io` that derives from `Compounds<Io>`.
template <class Io>
class Compounds {
 public:
  template <class D>
  void vec2(D& x, D& z) {
    self().f32(x);
    self().f32(z);
  }
  template <class D>
  void vec3(D& x, D& y, D& z) {
    self().f32(x);
    self().f32(y);
    self().f32(z);
  }
  template <class B>
  void item(B& v) {
    self().enumeration(ov_rules::items::kItemKindCount, v);
  }
  template <class B>
  void opt_item(B& v) {
    self().opt_enumeration(ov_rules::items::kItemKindCount, v);
  }

 private:
  Io& self() { return static_cast<Io&>(*this); }
};

// The door fields a quad carries: the building key, its place and building, the owner when there is one.
template <class Io, class Owner>
void quad(Io& io, std::uint32_t& place_code, std::uint32_t& place, std::uint32_t& building, std::uint32_t& has_owner,
          Owner& owner) {
  io.u32(place_code);
  io.u32(place);
  io.u32(building);
  std::optional<std::uint32_t> known;
  if (has_owner != 0) known = static_cast<std::uint32_t>(owner);
  io.opt_u32(known);
  has_owner = known ? 1 : 0;
  owner = static_cast<Owner>(known.value_or(0));
}

// A room event's room fields: the room key, its place and index, and the floor's own number.
template <class Io>
void room_quad(Io& io, sy::doors::RoomEventFields& at) {
  io.u32(at.room);
  io.u32(at.place);
  io.u32(at.room_index);
  io.opt_u32(at.floor_number);
}

// A door record: the door key, its building, the opening player, the door's point and the person.
template <class Io>
void door_record(Io& io, ov_sim::events::DoorRecord& d) {
  io.u32(d.door_id);
  quad(io, d.place_code, d.place, d.building, d.has_owner, d.owner);
  io.opt_id(d.player);
  io.vec3(d.x, d.y, d.z);
  std::optional<std::uint32_t> person;
  if (d.by != 0) person = d.person;
  io.opt_u32(person);
  d.by = person ? 1 : 0;
  d.person = person.value_or(0);
}

// An optional value kept in a field as a flag and a value.
template <class Io>
void flagged_u32(Io& io, std::uint32_t& known, std::uint32_t& value) {
  std::optional<std::uint32_t> wire;
  if (known != 0) wire = value;
  io.opt_u32(wire);
  known = wire ? 1 : 0;
  value = wire.value_or(0);
}

// An enumeration field read through its byte.
template <class Io, class T>
void enumeration(Io& io, std::uint32_t n, T& field) {
  std::uint8_t v = to_byte(field);
  io.enumeration(n, v);
  from_byte(field, v);
}
template <class Io, class T>
void choice(Io& io, std::uint32_t n, T& field) {
  std::uint8_t v = to_byte(field);
  io.choice(n, v);
  from_byte(field, v);
}
template <class Io, class T>
void flag(Io& io, T& field) {
  std::uint8_t v = to_byte(field);
  io.flag(v);
  from_byte(field, v);
}

// The descriptions, in kind order. The comment of each gives the wire form.

// 0: id
template <class Io> void describe(Io& io, ov_sim::PlayerSpawned& e) { io.id(e.id); }
// 1: id, u8, opt f32
template <class Io> void describe(Io& io, sy::player::SwingStarted& e) {
  io.id(e.player);
  io.u8(e.combo);
  io.opt_f32(e.heavy_charge);
}
// 2, 3: id
template <class Io> void describe(Io& io, sy::player::ChargeStarted& e) { io.id(e.player); }
template <class Io> void describe(Io& io, sy::player::ChargeFull& e) { io.id(e.player); }
// 4: id, enum(4), vec3
template <class Io> void describe(Io& io, sy::combat::SwingImpact& e) {
  io.id(e.player);
  enumeration(io, 4, e.code);
  io.vec3(e.x, e.y, e.z);
}
// 5: id, id, f32, vec3, bool, bool
template <class Io> void describe(Io& io, sy::combat::BlowLanded& e) {
  io.id(e.attacker);
  io.id(e.target);
  io.f32(e.damage);
  io.vec3(e.x, e.y, e.z);
  flag(io, e.marked);
  flag(io, e.ranged);
}
// 6: id, enum(6)
template <class Io> void describe(Io& io, sy::player::SpellCast& e) {
  io.id(e.player);
  enumeration(io, 6, e.spell);
}
// 7, 8: id
template <class Io> void describe(Io& io, sy::player::NoMana& e) { io.id(e.player); }
template <class Io> void describe(Io& io, sy::player::NoSpellbook& e) { io.id(e.player); }
// 9: id, enum(4), u32
template <class Io> void describe(Io& io, sy::combat::SkillLevelUp& e) {
  io.id(e.player);
  enumeration(io, 4, e.skill);
  io.u32(e.level);
}
// 10: id, title, u32
template <class Io> void describe(Io& io, sy::combat::TitleChanged& e) {
  io.id(e.player);
  io.title(e.title);
  io.u32(e.level);
}
// 11: id, item, enum(3), f32
template <class Io> void describe(Io& io, sy::items::GearNeedsSkill& e) {
  io.id(e.player);
  io.item(e.kind);
  enumeration(io, 3, e.number);
  io.f32(e.required);
}
// 12: id, vec3
template <class Io> void describe(Io& io, sy::combat::FoeFrozen& e) {
  io.id(e.foe);
  io.vec3(e.x, e.y, e.z);
}
// 13: id, vec3, bool
template <class Io> void describe(Io& io, sy::combat::FoeShattered& e) {
  io.id(e.foe);
  io.vec3(e.x, e.y, e.z);
  flag(io, e.fire);
}
// 14: id, enum(5), u32, f32, vec3, vec3
template <class Io> void describe(Io& io, sy::player::ProjectileLaunched& e) {
  io.id(e.owner);
  enumeration(io, 5, e.kind);
  io.u32(e.shot);
  io.f32(e.power);
  io.vec3(e.x, e.y, e.z);
  io.vec3(e.vx, e.vy, e.vz);
}
// 15: id, u32, enum(5), state7, opt id, vec3, vec3
template <class Io> void describe(Io& io, sy::combat::ProjectileHit& e) {
  io.id(e.owner);
  io.u32(e.shot);
  enumeration(io, 5, e.kind);
  io.state7(e.code);
  io.opt_id(e.target);
  io.vec3(e.x, e.y, e.z);
  io.vec3(e.dir_x, e.dir_y, e.dir_z);
}
// 16, 17, 18: id, id
template <class Io> void describe(Io& io, sy::combat::BlowBlocked& e) {
  io.id(e.defender);
  io.id(e.attacker);
}
template <class Io> void describe(Io& io, sy::combat::BlowParried& e) {
  io.id(e.defender);
  io.id(e.attacker);
}
template <class Io> void describe(Io& io, sy::combat::GuardBroken& e) {
  io.id(e.defender);
  io.id(e.attacker);
}
// 19: id, opt id, f32
template <class Io> void describe(Io& io, sy::combat::PlayerHurt& e) {
  io.id(e.player);
  io.opt_id(e.source);
  io.f32(e.damage);
}
// 20, 21: id
template <class Io> void describe(Io& io, sy::fighters::AttackWindUp& e) { io.id(e.attacker); }
template <class Io> void describe(Io& io, sy::fighters::AttackStrike& e) { io.id(e.attacker); }
// 22: id, vec3
template <class Io> void describe(Io& io, sy::foes::spawn::FoeSpawned& e) {
  io.id(e.id);
  io.vec3(e.x, e.y, e.z);
}
// 23: id, vec3, f32, vec2, opt id, bool, bool. The camp's flag byte goes as a bool.
template <class Io> void describe(Io& io, sy::combat::FoeSlain& e) {
  io.id(e.foe);
  io.vec3(e.x, e.y, e.z);
  io.f32(e.heading);
  io.vec2(e.dir_x, e.dir_z);
  io.opt_id(e.attacker);
  flag(io, e.worthy);
  flag(io, e.camp_flag);
}
// 24: u32, u32
template <class Io> void describe(Io& io, sy::foes::waves::WaveStarted& e) {
  io.u32(e.wave);
  io.u32(e.foes);
}
// 25: u32
template <class Io> void describe(Io& io, sy::foes::waves::WaveCleared& e) { io.u32(e.wave); }
// 26: id
template <class Io> void describe(Io& io, sy::player::Jumped& e) { io.id(e.player); }
// 27: id, enum(7)
template <class Io> void describe(Io& io, sy::climb::ClimbEvent& e) {
  io.id(e.player);
  enumeration(io, 7, e.kind);
}
// 28: id, f32
template <class Io> void describe(Io& io, sy::collision::Landed& e) {
  io.id(e.id);
  io.f32(e.speed);
}
// 29: id, vec3, f32
template <class Io> void describe(Io& io, sy::collision::Splashed& e) {
  io.id(e.id);
  io.vec3(e.x, e.y, e.z);
  io.f32(e.strength);
}
// 30, 31: id
template <class Io> void describe(Io& io, sy::horse::Dodged& e) { io.id(e.player); }
template <class Io> void describe(Io& io, sy::combat::PlayerDied& e) { io.id(e.player); }
// 32: id, id
template <class Io> void describe(Io& io, sy::horse::ReinsTaken& e) {
  io.id(e.player);
  io.id(e.horse);
}
// 33: id, id, id
template <class Io> void describe(Io& io, sy::horse::RodeAlong& e) {
  io.id(e.player);
  io.id(e.horse);
  io.id(e.rider);
}
// 34: id, id
template <class Io> void describe(Io& io, sy::horse::Mounted& e) {
  io.id(e.rider);
  io.id(e.horse);
}
// 35: id, id, bool
template <class Io> void describe(Io& io, sy::horse::Dismounted& e) {
  io.id(e.rider);
  io.id(e.horse);
  flag(io, e.thrown);
}
// 36: id, id
template <class Io> void describe(Io& io, sy::horse::HorseCalled& e) {
  io.id(e.player);
  io.id(e.horse);
}
// 37: id, u32, u8, vec3
template <class Io> void describe(Io& io, sy::horse::Embarked& e) {
  io.id(e.player);
  io.u32(e.boat);
  io.u8(e.seat);
  io.vec3(e.x, e.y, e.z);
}
// 38: id, u32, vec3
template <class Io> void describe(Io& io, sy::horse::Disembarked& e) {
  io.id(e.player);
  io.u32(e.boat);
  io.vec3(e.x, e.y, e.z);
}
// 39: id, u32
template <class Io> void describe(Io& io, sy::horse::NoLanding& e) {
  io.id(e.player);
  io.u32(e.boat);
}
// 40, 41: u32, vec3, f32
template <class Io> void describe(Io& io, sy::horse::OarStroke& e) {
  io.u32(e.boat);
  io.vec3(e.x, e.y, e.z);
  io.f32(e.speed);
}
template <class Io> void describe(Io& io, sy::horse::BoatBump& e) {
  io.u32(e.boat);
  io.vec3(e.x, e.y, e.z);
  io.f32(e.strength);
}
// 42: id, id, f32, f32, vec3
template <class Io> void describe(Io& io, sy::items::PartnersTended& e) {
  io.id(e.player);
  io.id(e.partner);
  io.f32(e.healed);
  io.f32(e.partner_healed);
  io.vec3(e.x, e.y, e.z);
}
// 43: id, u8, vec3
template <class Io> void describe(Io& io, sy::acts::SocialActStarted& e) {
  io.id(e.player);
  io.u8(e.act);
  io.vec3(e.x, e.y, e.z);
}
// 44: id, id
template <class Io> void describe(Io& io, sy::horse::HorseTrampled& e) {
  io.id(e.horse);
  io.id(e.target);
}
// 45: id
template <class Io> void describe(Io& io, sy::combat::PlayerDowned& e) { io.id(e.player); }
// 46: id, id, bool
template <class Io> void describe(Io& io, sy::acts::Revived& e) {
  io.id(e.player);
  io.id(e.reviver);
  flag(io, e.scroll);
}
// 47: id, vec2, text
template <class Io> void describe(Io& io, sy::acts::WakeStarted& e) {
  io.id(e.player);
  io.vec2(e.dest_x, e.dest_z);
  io.text(e.place);
}
// 48: id, vec2, f32, text, u32, u32
template <class Io> void describe(Io& io, sy::acts::WokeUp& e) {
  io.id(e.player);
  io.vec2(e.x, e.z);
  io.f32(e.heading);
  io.text(e.place);
  io.u32(e.gold_lost);
  io.u32(e.stacks_lost);
}
// 49: choice(5), id, opt id, opt id, u32, u32, vec3, bool
template <class Io> void describe(Io& io, ov_sim::belongings::SackChanged& e) {
  choice(io, 5, e.change);
  io.id(e.sack);
  io.opt_id(e.knight);
  io.opt_id(e.word);
  io.u32(e.coins);
  io.u32(e.items);
  io.vec3(e.x, e.y, e.z);
  flag(io, e.byte);
}
// 50: opt choice(3), id, id. No reason: the reading started.
template <class Io> void describe(Io& io, sy::acts::ScrollReading& e) {
  std::optional<std::uint8_t> reason;
  if (e.change != sy::acts::ReadingChange::Started) reason = to_byte(e.change);
  io.opt_choice(3, reason, ov_net::codec::DecodeError::BadTag);
  e.change = reason ? static_cast<sy::acts::ReadingChange>(*reason) : sy::acts::ReadingChange::Started;
  io.id(e.reader);
  io.id(e.fallen);
}
// 51: id, choice(2)
template <class Io> void describe(Io& io, sy::items::StashRefused& e) {
  io.id(e.player);
  choice(io, 2, e.reason);
}
// 52: id, u32, opt choice(2). No refusal: done.
template <class Io> void describe(Io& io, sy::barber::BarberResult& e) {
  io.id(e.player);
  io.u32(e.price);
  std::optional<std::uint8_t> refusal;
  if (e.result != sy::barber::BarberOutcome::Done) refusal = to_byte(e.result);
  io.opt_choice(2, refusal, ov_net::codec::DecodeError::BadValue);
  e.result = refusal ? static_cast<sy::barber::BarberOutcome>(*refusal) : sy::barber::BarberOutcome::Done;
}
// 53, 54, 55: id
template <class Io> void describe(Io& io, sy::barber::LooksChanged& e) { io.id(e.player); }
template <class Io> void describe(Io& io, sy::acts::BledOut& e) { io.id(e.player); }
template <class Io> void describe(Io& io, BackInFight& e) { io.id(e.player); }
// 56: u32
template <class Io> void describe(Io& io, sy::acts::PartyDefeated& e) { io.u32(e.wave); }
// 57: nothing
template <class Io> void describe(Io&, EmptySignal&) {}
// 58: id, enum(8), id, f32, vec3, bool
template <class Io> void describe(Io& io, sy::combat::AnimalHit& e) {
  io.id(e.animal);
  enumeration(io, 8, e.kind);
  io.id(e.attacker);
  io.f32(e.damage);
  io.vec3(e.x, e.y, e.z);
  flag(io, e.ranged);
}
// 59: id, enum(8), opt id, vec3
template <class Io> void describe(Io& io, sy::combat::WildKilled& e) {
  io.id(e.life_id);
  enumeration(io, 8, e.kind);
  io.opt_id(e.killer);
  io.vec3(e.x, e.y, e.z);
}
// 60: id, enum(15), id, f32, vec3
template <class Io> void describe(Io& io, sy::combat::BeastHit& e) {
  io.id(e.beast);
  enumeration(io, 15, e.kind);
  io.id(e.attacker);
  io.f32(e.damage);
  io.vec3(e.x, e.y, e.z);
}
// 61: id, enum(15), opt id, vec3, opt u32, opt u32, u32
template <class Io> void describe(Io& io, sy::combat::BeastSlain& e) {
  io.id(e.beast);
  enumeration(io, 15, e.kind);
  io.opt_id(e.attacker);
  io.vec3(e.x, e.y, e.z);
  flagged_u32(io, e.herd_known, e.owner);
  flagged_u32(io, e.second_known, e.second);
  io.u32(e.worth);
}
// 62: id, enum(8), vec3
template <class Io> void describe(Io& io, sy::life::WildStartled& e) {
  io.id(e.life_id);
  enumeration(io, 8, e.kind);
  io.vec3(e.x, e.y, e.z);
}
// 63: enum(8), vec3
template <class Io> void describe(Io& io, sy::life::WildSplash& e) {
  enumeration(io, 8, e.kind);
  io.vec3(e.x, e.y, e.z);
}
// 64: id, item, u32, vec3
template <class Io> void describe(Io& io, ov_sim::belongings::LootDropped& e) {
  io.id(e.loot_id);
  io.item(e.kind);
  io.u32(e.count);
  io.vec3(e.x, e.y, e.z);
}
// 65: opt id, id, item, u32, vec3, opt id. A forage spot has no loot id and no value.
template <class Io> void describe(Io& io, sy::items::LootTaken& e) {
  io.opt_id(e.loot_id);
  io.id(e.player);
  io.item(e.kind);
  io.u32(e.count);
  io.vec3(e.x, e.y, e.z);
  io.opt_id(e.value);
}
// 66: id, item, f32, f32
template <class Io> void describe(Io& io, sy::items::ItemUsed& e) {
  io.id(e.player);
  io.item(e.kind);
  io.f32(e.health);
  io.f32(e.mana);
}
// 67: id
template <class Io> void describe(Io& io, sy::items::PackFull& e) { io.id(e.player); }
// 68: id, item
template <class Io> void describe(Io& io, sy::items::ItemNotNeeded& e) {
  io.id(e.player);
  io.item(e.kind);
}
// 69: id, pick7
template <class Io> void describe(Io& io, sy::items::ItemRefused& e) {
  io.id(e.player);
  std::uint8_t reason = to_byte(e.reason);
  io.pick7(reason, e.spell, e.number);
  from_byte(e.reason, reason);
}
// 70: id, id, f32, choice(2), vec3
template <class Io> void describe(Io& io, sy::player::Healed& e) {
  io.id(e.target);
  io.id(e.healer);
  io.f32(e.amount);
  choice(io, 2, e.source);
  io.vec3(e.x, e.y, e.z);
}
// 71: id, vec3, f32
template <class Io> void describe(Io& io, sy::player::HealingWindCast& e) {
  io.id(e.caster);
  io.vec3(e.x, e.y, e.z);
  io.f32(e.radius);
}
// 72: id, id, id, vec3, vec3
template <class Io> void describe(Io& io, sy::combat::LightningLeap& e) {
  io.id(e.owner);
  io.id(e.first);
  io.id(e.second);
  io.vec3(e.from_x, e.from_y, e.from_z);
  io.vec3(e.to_x, e.to_y, e.to_z);
}
// 73: id, id, f32, vec3
template <class Io> void describe(Io& io, sy::combat::FoeRooted& e) {
  io.id(e.foe);
  io.id(e.owner);
  io.f32(e.seconds);
  io.vec3(e.x, e.y, e.z);
}
// 74: id, item, u32
template <class Io> void describe(Io& io, sy::trader::BoughtFromTrader& e) {
  io.id(e.player);
  io.item(e.kind);
  io.u32(e.price);
}
// 75: id, item, u32, u32
template <class Io> void describe(Io& io, sy::trader::SoldToTrader& e) {
  io.id(e.player);
  io.item(e.kind);
  io.u32(e.count);
  io.u32(e.coins);
}
// 76: id, item, u32
template <class Io> void describe(Io& io, sy::trader::TooPoorToBuy& e) {
  io.id(e.player);
  io.item(e.kind);
  io.u32(e.price);
}
// 77: id
template <class Io> void describe(Io& io, sy::trader::TraderAway& e) { io.id(e.player); }
// 78: nothing
template <class Io> void describe(Io&, sy::trader::TraderRestocked&) {}
// 79: id, enum(3), vec3
template <class Io> void describe(Io& io, sy::items::ChestPlaced& e) {
  io.id(e.chest);
  enumeration(io, 3, e.tier);
  io.vec3(e.x, e.y, e.z);
}
// 80: id, id, enum(3), vec3
template <class Io> void describe(Io& io, sy::items::ChestOpened& e) {
  io.id(e.chest);
  io.id(e.player);
  enumeration(io, 3, e.tier);
  io.vec3(e.x, e.y, e.z);
}
// 81: u32, vec2, opt text, ids
template <class Io> void describe(Io& io, sy::foes::camps::CampCleared& e) {
  io.u32(e.camp);
  io.vec2(e.x, e.z);
  io.opt_text(e.find);
  io.ids(e.players);
}
// 82: u32, choice(5), opt text, opt id
template <class Io> void describe(Io& io, ov_sim::events::PersonCall& e) {
  io.u32(e.speaker);
  choice(io, 5, e.kind);
  io.line(e.text);
  io.opt_id(e.body);
}
// 83: u32, u32, vec3, u32, u32
template <class Io> void describe(Io& io, BellsRung& e) {
  io.u32(e.first);
  io.u32(e.second);
  io.vec3(e.x, e.y, e.z);
  io.u32(e.third);
  io.u32(e.fourth);
}
// 84: id, u32, bool, opt id, vec3, vec2
template <class Io> void describe(Io& io, sy::fighters::FighterFelled& e) {
  io.id(e.fighter);
  io.u32(e.person);
  flag(io, e.died);
  io.opt_id(e.attacker);
  io.vec3(e.x, e.y, e.z);
  io.vec2(e.dir_x, e.dir_z);
}
// 85: id, u32, enum(5), f32
template <class Io> void describe(Io& io, ov_sim::events::Offence& e) {
  io.id(e.player);
  io.u32(e.place);
  enumeration(io, 5, e.kind);
  io.f32(e.amount);
}
// 86: u32
template <class Io> void describe(Io& io, sy::foes::waves::FinalWaveCleared& e) { io.u32(e.wave); }
// 87: choice(2)
template <class Io> void describe(Io& io, sy::foes::director::RunEnded& e) { choice(io, 2, e.victory); }
// 88: u32, id
template <class Io> void describe(Io& io, sy::travel::WaystoneFound& e) {
  io.u32(e.waystone);
  io.id(e.player);
}
// 89: u32
template <class Io> void describe(Io& io, sy::travel::MarkFound& e) { io.u32(e.mark); }
// 90, 91: id, u32, vec2
template <class Io> void describe(Io& io, sy::travel::JourneyStarted& e) {
  io.id(e.player);
  io.u32(e.waystone);
  io.vec2(e.x, e.z);
}
template <class Io> void describe(Io& io, sy::travel::JourneyArrived& e) {
  io.id(e.player);
  io.u32(e.waystone);
  io.vec2(e.x, e.z);
}
// 92: id, enum(10)
template <class Io> void describe(Io& io, sy::travel::TravelFailed& e) {
  io.id(e.player);
  enumeration(io, 10, e.reason);
}
// 93, 94: u32, quad, opt id, vec3, opt u32
template <class Io> void describe(Io& io, ov_sim::events::DoorOpened& e) { door_record(io, e.door); }
template <class Io> void describe(Io& io, ov_sim::events::DoorClosed& e) { door_record(io, e.door); }
// 95: u32, quad, id, vec3, choice(3)
template <class Io> void describe(Io& io, ov_sim::events::DoorBarred& e) {
  io.u32(e.door_id);
  quad(io, e.place_code, e.place, e.building, e.has_owner, e.owner);
  io.id(e.player);
  io.vec3(e.x, e.y, e.z);
  choice(io, 3, e.locking);
}
// 96, 97: quad, u32, bool, id
template <class Io> void describe(Io& io, sy::doors::EnteredRoom& e) {
  room_quad(io, e.at);
  io.u32(e.floor);
  flag(io, e.floor_flag);
  io.id(e.at.body);
}
template <class Io> void describe(Io& io, sy::doors::ChangedFloor& e) {
  room_quad(io, e.at);
  io.u32(e.floor);
  flag(io, e.floor_flag);
  io.id(e.at.body);
}
// 98: quad, id
template <class Io> void describe(Io& io, sy::doors::LeftRoom& e) {
  room_quad(io, e.at);
  io.id(e.at.body);
}
// 99: quad, u32, text, u32, id, vec3
template <class Io> void describe(Io& io, ov_sim::events::ContainerSearched& e) {
  quad(io, e.place_code, e.place, e.building, e.has_owner, e.owner);
  io.u32(e.marker);
  io.text(e.kind);
  io.u32(e.spot);
  io.id(e.player);
  io.vec3(e.x, e.y, e.z);
}
// 100: id, enum(26), opt u32, opt text, opt enum(13), opt u32, opt u32, item amounts, opt text, bool
template <class Io> void describe(Io& io, ov_sim::events::LawNotice& e) {
  io.id(e.player);
  enumeration(io, 26, e.kind);
  io.opt_u32(e.place);
  io.opt_text(e.place_name);
  io.opt_enumeration(13, e.crime);
  io.opt_u32(e.amount);
  io.opt_u32(e.person);
  io.item_amounts(e.goods);
  io.opt_text(e.detail);
  flag(io, e.flag);
}
// 101: id, u32, text, choice(3), bytes, choice(6), opt u32, bool
template <class Io> void describe(Io& io, sy::trade::TalkLine& e) {
  io.id(e.player);
  io.u32(e.person);
  io.text(e.text);
  choice(io, 3, e.mode);
  io.bytes(e.choices);
  choice(io, 6, e.talk_mode);
  flagged_u32(io, e.rumour, e.landmark);
  flag(io, e.unseen);
}
// 102: id, u32, u32, u32, ids
template <class Io> void describe(Io& io, sy::life::InnNight& e) {
  io.id(e.player);
  io.u32(e.count);
  io.u32(e.inn_place);
  io.u32(e.inn_spot);
  io.ids(e.sleepers);
}
// 103: id, vec2, f32
template <class Io> void describe(Io& io, sy::acts::PlayerWoke& e) {
  io.id(e.player);
  io.vec2(e.x, e.z);
  io.f32(e.heading);
}
// 104: choice(6), u32, text, text, opt id, ids, opt u32, opt item, opt text
template <class Io> void describe(Io& io, sy::postings::PostingEvent& e) {
  choice(io, 6, e.kind);
  io.u32(e.id);
  io.text(e.text);
  io.text(e.town);
  io.opt_id(e.player);
  io.ids(e.players);
  io.opt_u32(e.amount);
  io.opt_item(e.item);
  io.opt_text(e.message);
}

}  // namespace ov_sim::net::replica::event_fields
