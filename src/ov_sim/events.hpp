// This file defines the simulation's event registry `ov_sim::events::Events`, the one way systems tell each
// other, and the application, what happened in a tick. It serves two audiences with one call:
//
// - systems of the same tick that react to an event type read its channel, the list of that type's values sent
//   so far in the tick (`read`); a channel exists only for a type that the builder opened with `listen`;
// - the application learns of every event through the log, a list of tagged `Event` records that the step moves
//   out after each tick (`drain_events`).
//
//   struct DoorLocked {
//     static constexpr std::uint8_t kKind = 0x1c;                // the log kind, 0 to 104
//     static constexpr std::string_view kName = "doorLocked";    // shown when a read finds no channel
//     std::uint32_t door = 0;
//   };
//   ov_sim::events::listen<DoorLocked>(events);                   // while the simulation is built
//   ov_sim::events::send(events, DoorLocked{.door = 7});          // channel and log
//   for (const DoorLocked& locked : ov_sim::events::read<DoorLocked>(events)) { ... }
//
// Sending a type without a channel only writes the log. Channels and the log keep their storage across ticks,
// so steady-state sends do not allocate once the lists have grown to a tick's peak.
#pragma once

#include "ov_base/demangle.hpp"
#include "ov_base/fatal.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ov_sim::events {

// The number of log kinds; every event type has one fixed kind below it.
inline constexpr std::uint8_t kEventKindCount = 105;

// A type that names a log kind in `kKind`.
template <class E>
concept HasLogKind = requires {
  { E::kKind } -> std::convertible_to<std::uint8_t>;
};

// An event type: a copyable value type with its log kind in `kKind`. Types that some system reads also carry
// their name in `kName` ("doorLocked"); the message of a read without a channel shows it. The log kind is
// asked for before the copy: asking whether a type that holds an Event (`std::expected<Event, E>`) can be
// copied asks whether an Event can be made from it, which would ask this concept again about the same type.
template <class E>
concept EventType = std::is_object_v<E> && !std::is_const_v<E> && HasLogKind<E> && std::copy_constructible<E> &&
                    std::is_nothrow_move_constructible_v<E>;

namespace internal {

// A key per event type, 0, 1, 2, ... in order of first use. Keys only find channels; their order decides
// nothing.
std::uint32_t next_event_type_key();


template <class E>
std::uint32_t event_type_key() {
  static const std::uint32_t key = next_event_type_key();
  return key;
}

}  // namespace internal

// The name of event type E as messages show it: its `kName`, else its C++ name.
template <EventType E>
std::string event_name() {
  if constexpr (requires { std::string_view(E::kName); }) {
    return std::string(E::kName);
  } else {
    return ov_base::demangle(typeid(E).name());
  }
}

// One record of the event log: the event's log kind and a copy of its value. Values of up to 48 bytes are kept
// in the record itself; larger ones are boxed. Records that own texts or lists release them when dropped.
class Event {
 public:
  // Event itself is ruled out first, so that asking whether an Event can be copied does not ask again
  // whether Event is an event type.
  template <class E>
    requires(!std::is_same_v<E, Event> && EventType<E>)
  explicit Event(const E& value) : ops_(&kOps<E>), kind_(static_cast<std::uint8_t>(E::kKind)) {
    static_assert(static_cast<unsigned>(E::kKind) < kEventKindCount, "log kinds run from 0 to 104");
    if constexpr (kInline<E>) {
      ::new (static_cast<void*>(storage_)) E(value);
    } else {
      ::new (static_cast<void*>(storage_)) E*(new E(value));
    }
  }

  Event(const Event& other) : ops_(other.ops_), kind_(other.kind_) { ops_->copy(storage_, other.storage_); }
  Event(Event&& other) noexcept : ops_(other.ops_), kind_(other.kind_) { ops_->move(storage_, other.storage_); }
  Event& operator=(const Event& other) {
    if (this != &other) {
      Event copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Event& operator=(Event&& other) noexcept {
    if (this != &other) {
      ops_->destroy(storage_);
      ops_ = other.ops_;
      kind_ = other.kind_;
      ops_->move(storage_, other.storage_);
    }
    return *this;
  }
  ~Event() { ops_->destroy(storage_); }

  // The log kind, 0 to 104.
  std::uint8_t kind() const { return kind_; }

  // True when this record holds an E.
  template <EventType E>
  bool is() const {
    return ops_ == &kOps<E>;
  }
  // The value when this record holds an E, else nullptr.
  template <EventType E>
  const E* get() const {
    if (!is<E>()) return nullptr;
    if constexpr (kInline<E>) {
      return std::launder(reinterpret_cast<const E*>(storage_));
    } else {
      return *std::launder(reinterpret_cast<E* const*>(storage_));
    }
  }

 private:
  static constexpr std::size_t kInlineSize = 48;

  template <class E>
  static constexpr bool kInline = sizeof(E) <= kInlineSize && alignof(E) <= 8;

  // How a record copies, moves and drops the value it holds. A move leaves the source holding a moved-from
  // value (inline) or a null box, both of which its destructor drops safely.
  struct Ops {
    void (*copy)(std::byte* dst, const std::byte* src);
    void (*move)(std::byte* dst, std::byte* src);
    void (*destroy)(std::byte* storage);
  };

  template <class E>
  struct OpsOf {
    static void copy(std::byte* dst, const std::byte* src) {
      if constexpr (kInline<E>) {
        ::new (static_cast<void*>(dst)) E(*std::launder(reinterpret_cast<const E*>(src)));
      } else {
        const E* from = *std::launder(reinterpret_cast<E* const*>(src));
        ::new (static_cast<void*>(dst)) E*(from == nullptr ? nullptr : new E(*from));
      }
    }
    static void move(std::byte* dst, std::byte* src) {
      if constexpr (kInline<E>) {
        ::new (static_cast<void*>(dst)) E(std::move(*std::launder(reinterpret_cast<E*>(src))));
      } else {
        E** from = std::launder(reinterpret_cast<E**>(src));
        ::new (static_cast<void*>(dst)) E*(std::exchange(*from, nullptr));
      }
    }
    static void destroy(std::byte* storage) {
      if constexpr (kInline<E>) {
        std::launder(reinterpret_cast<E*>(storage))->~E();
      } else {
        delete *std::launder(reinterpret_cast<E**>(storage));
      }
    }
  };

  // One table per event type; its address identifies the type a record holds.
  template <class E>
  static constexpr Ops kOps{&OpsOf<E>::copy, &OpsOf<E>::move, &OpsOf<E>::destroy};

  alignas(8) std::byte storage_[kInlineSize];
  const Ops* ops_;
  std::uint8_t kind_;
};

// The channel of one event type: the list of that type's values sent since the last drain.
class Channel {
 public:
  virtual ~Channel() = default;
  // The key of the event type whose list this channel holds; checked before the list is used.
  virtual std::uint32_t type_key() const = 0;
  // Sets the list's length to 0 and keeps its storage.
  virtual void clear() = 0;
  // The number of values in the list.
  virtual std::size_t size() const = 0;

  // The list when this channel holds values of E, else nullptr.
  template <EventType E>
  const std::vector<E>* values() const;
  template <EventType E>
  std::vector<E>* values_mut();
};

template <EventType E>
class TypedChannel final : public Channel {
 public:
  std::uint32_t type_key() const override { return internal::event_type_key<E>(); }
  void clear() override { values_.clear(); }
  std::size_t size() const override { return values_.size(); }
  std::vector<E>& list() { return values_; }
  const std::vector<E>& list() const { return values_; }

 private:
  std::vector<E> values_;
};

template <EventType E>
const std::vector<E>* Channel::values() const {
  if (type_key() != internal::event_type_key<E>()) return nullptr;
  return &static_cast<const TypedChannel<E>*>(this)->list();
}

template <EventType E>
std::vector<E>* Channel::values_mut() {
  if (type_key() != internal::event_type_key<E>()) return nullptr;
  return &static_cast<TypedChannel<E>*>(this)->list();
}

// The event registry of one simulation world. Built empty; the builder opens the channels; the step drains it
// after every run of a schedule.
struct Events {
  std::vector<Event> log;                                      // every event since the last drain, in order
  std::map<std::uint32_t, std::unique_ptr<Channel>> channels;  // one per listened event type
};

// Opens the channel of E when there is none; a channel that exists keeps its values. Called only while the
// simulation is built. (The builder's description calls it `Events::listen`.)
template <EventType E>
void listen(Events& events) {
  const std::uint32_t key = internal::event_type_key<E>();
  if (events.channels.contains(key)) return;
  events.channels.emplace(key, std::make_unique<TypedChannel<E>>());
}

// Sends `value`: appends a copy to E's channel when there is one, then, in every case, appends its record to
// the log. A channel holding another type stops the program with "channel of its type".
template <EventType E>
void send(Events& events, const E& value) {
  if (const auto found = events.channels.find(internal::event_type_key<E>()); found != events.channels.end()) {
    std::vector<E>* list = found->second->template values_mut<E>();
    if (list == nullptr) ov_base::fatal("channel of its type");
    list->push_back(value);
  }
  events.log.emplace_back(value);
}

// The values of E sent since the last drain, in sending order. Stops the program when nobody listened to E
// ("no channel for `doorLocked`: listen to it when building the sim") or when its channel holds another type
// ("channel of its type").
template <EventType E>
std::span<const E> read(const Events& events) {
  const auto found = events.channels.find(internal::event_type_key<E>());
  if (found == events.channels.end()) {
    ov_base::fatal("no channel for `{}`: listen to it when building the sim", event_name<E>());
  }
  const std::vector<E>* list = found->second->template values<E>();
  if (list == nullptr) ov_base::fatal("channel of its type");
  return *list;
}

// A person calls to a player or speaks a line: heed calls, acknowledgements, alarm cries and the funeral
// lament. The text is a view of a constant line table, so speaking allocates nothing.
struct PersonCall {
  static constexpr std::uint8_t kKind = 0x52;
  static constexpr std::string_view kName = "personCall";
  std::optional<std::string_view> text;  // the line; absent for calls without words
  std::uint32_t speaker = 0;             // realm index of the person
  std::uint32_t body = 0;                // body id of the player addressed; 0 for none
  std::uint8_t kind = 0;                 // 0, 1 acknowledgements; 2 a cry; 3 a line said; 4 called out loudly
  friend bool operator==(const PersonCall&, const PersonCall&) = default;
};

// A player's standing with a place's people fell (the law's `lower_regard`, and the heed's reports, which
// call it the standing drop `StandingLowered`). The law reads it back in the next tick's events step only
// from other senders: it copies the channel when its tick starts.
struct Offence {
  static constexpr std::uint8_t kKind = 0x55;
  static constexpr std::string_view kName = "offence";
  double amount = 0.0;       // the standing lost
  std::uint32_t player = 0;  // body id
  std::uint32_t place = 0;
  std::uint8_t kind = 0;  // 0 trespass, 1 breaking in, 2 the watch, 3 assault, 4 theft
  friend bool operator==(const Offence&, const Offence&) = default;
};

// A notice for a player's interface from the law: what happened (`kind`, 0 to 25), with the goods, place,
// amount and person it names. The kinds are tabled with the law's state ("ov_sim/systems/law/state.hpp").
struct LawNotice {
  static constexpr std::uint8_t kKind = 0x64;
  static constexpr std::string_view kName = "lawNotice";
  std::vector<std::pair<std::uint8_t, std::uint32_t>> goods;  // (item kind, count); kind 0 is gold
  std::optional<std::string> place_name;
  std::optional<std::string> detail;
  std::optional<std::uint32_t> place;
  std::optional<std::uint32_t> amount;
  std::optional<std::uint32_t> person;
  std::uint32_t player = 0;
  std::uint8_t flag = 0;
  std::uint8_t crime = 255;  // the crime kind; 255 none
  std::uint8_t kind = 0;
  friend bool operator==(const LawNotice&, const LawNotice&) = default;
};

// The record of a door that opened or shut, by a player (`by` 0) or a person (`by` 1).
struct DoorRecord {
  std::uint32_t by = 0;
  std::uint32_t person = 0;  // the person's realm index; 0 for a player
  double x = 0.0;            // the door, world metres
  double y = 0.0;
  double z = 0.0;
  std::uint32_t has_owner = 0;
  std::uint32_t owner = 0;
  std::uint32_t place_code = 0;  // indoor code: place × 2048 + building within the place
  std::uint32_t place = 0;       // place_code / 2048
  std::uint32_t building = 0;    // place_code mod 2048
  std::uint32_t door_id = 0;     // door key
  std::uint32_t player = 0;      // the opening player's id; 0 when no player
  friend bool operator==(const DoorRecord&, const DoorRecord&) = default;
};

// A door opened. The law shuts a front door again in the face of a player the household will not have.
struct DoorOpened {
  static constexpr std::uint8_t kKind = 0x5d;
  static constexpr std::string_view kName = "doorOpened";
  DoorRecord door;
  friend bool operator==(const DoorOpened&, const DoorOpened&) = default;
};

// A door shut.
struct DoorClosed {
  static constexpr std::uint8_t kKind = 0x5e;
  static constexpr std::string_view kName = "doorClosed";
  DoorRecord door;
  friend bool operator==(const DoorClosed&, const DoorClosed&) = default;
};

// A being tried a locked door (the law's `doorLocked`).
struct DoorBarred {
  static constexpr std::uint8_t kKind = 0x5f;
  static constexpr std::string_view kName = "doorLocked";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t door_id = 0;  // door key
  std::uint32_t player = 0;   // the being's id
  std::uint32_t has_owner = 0;
  std::uint32_t owner = 0;
  std::uint32_t place_code = 0;
  std::uint32_t place = 0;
  std::uint32_t building = 0;
  std::uint8_t locking = 0;  // 0 not locked; 1 locked outside the door's hours; other values locked
  friend bool operator==(const DoorBarred&, const DoorBarred&) = default;
};

// A being opened a container (the law's `containerOpened`).
struct ContainerSearched {
  static constexpr std::uint8_t kKind = 0x63;
  static constexpr std::string_view kName = "containerOpened";
  std::string kind;  // the container's kind name
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t has_owner = 0;  // 1: `owner` is the household number
  std::int32_t owner = 0;
  std::uint32_t place_code = 0;  // building code: place × 2048 + building within the place
  std::uint32_t place = 0;
  std::uint32_t building = 0;
  std::uint32_t player = 0;  // the opener's id
  std::uint32_t marker = 0;
  std::uint32_t spot = 0;
  friend bool operator==(const ContainerSearched&, const ContainerSearched&) = default;
};

// Moves the log out into `out` and empties every channel, after each run of a schedule. The records `out` held
// (the previous step's) are dropped; `out` and the log swap their storage, so nothing is copied and, once both
// have grown to a tick's peak, nothing is allocated.
void drain_events(Events& events, std::vector<Event>& out);

}  // namespace ov_sim::events
