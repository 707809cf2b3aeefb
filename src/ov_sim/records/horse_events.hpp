// This file defines the events of the horse and boat systems: what riding, calling, trampling and the horse
// and boat acts raise. Each goes to its channel when the builder opened one, and always to the log.
// `Jumped` and `Dodged` are also raised by the player actions on foot; the event does not say which.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::horse {

// A player's horse (or the player on foot) took off.
struct Jumped {
  static constexpr std::uint8_t kKind = 0x1a;
  static constexpr std::string_view kName = "jumped";
  std::int32_t player = 0;  // the rider's id, not the horse's
  friend bool operator==(const Jumped&, const Jumped&) = default;
};

// A side-step started.
struct Dodged {
  static constexpr std::uint8_t kKind = 0x1e;
  static constexpr std::string_view kName = "dodged";
  std::int32_t player = 0;  // the rider's id
  friend bool operator==(const Dodged&, const Dodged&) = default;
};

// A passenger took over the reins.
struct Mounted {
  static constexpr std::uint8_t kKind = 0x22;
  static constexpr std::string_view kName = "mounted";
  std::int32_t rider = 0;
  std::int32_t horse = 0;
  friend bool operator==(const Mounted&, const Mounted&) = default;
};

// A person was taken off a horse.
struct Dismounted {
  static constexpr std::uint8_t kKind = 0x23;
  static constexpr std::string_view kName = "dismounted";
  std::int32_t rider = 0;
  std::int32_t horse = 0;
  bool thrown = false;
  friend bool operator==(const Dismounted&, const Dismounted&) = default;
};

// A player took the reins of a free horse.
struct ReinsTaken {
  static constexpr std::uint8_t kKind = 0x20;
  static constexpr std::string_view kName = "reinsTaken";
  std::uint32_t player = 0;
  std::uint32_t horse = 0;
  friend bool operator==(const ReinsTaken&, const ReinsTaken&) = default;
};

// A player climbed up behind the rider of a horse.
struct RodeAlong {
  static constexpr std::uint8_t kKind = 0x21;
  static constexpr std::string_view kName = "rodeAlong";
  std::uint32_t player = 0;
  std::uint32_t horse = 0;
  std::uint32_t rider = 0;
  friend bool operator==(const RodeAlong&, const RodeAlong&) = default;
};

// A player called a horse, which now comes.
struct HorseCalled {
  static constexpr std::uint8_t kKind = 0x24;
  static constexpr std::string_view kName = "horseCalled";
  std::uint32_t player = 0;
  std::uint32_t horse = 0;
  friend bool operator==(const HorseCalled&, const HorseCalled&) = default;
};

// A ridden horse struck a player or a foe.
struct HorseTrampled {
  static constexpr std::uint8_t kKind = 0x2c;
  static constexpr std::string_view kName = "horseTrampled";
  std::uint32_t horse = 0;
  std::uint32_t target = 0;
  friend bool operator==(const HorseTrampled&, const HorseTrampled&) = default;
};

// A player sat down in a boat.
struct Embarked {
  static constexpr std::uint8_t kKind = 0x25;
  static constexpr std::string_view kName = "embarked";
  double x = 0.0;  // the seat's world position
  double y = 0.0;
  double z = 0.0;
  std::uint32_t boat = 0;
  std::uint32_t player = 0;
  std::uint8_t seat = 0;
  friend bool operator==(const Embarked&, const Embarked&) = default;
};

// A player got out of a boat.
struct Disembarked {
  static constexpr std::uint8_t kKind = 0x26;
  static constexpr std::string_view kName = "disembarked";
  double x = 0.0;  // the landing place
  double y = 0.0;
  double z = 0.0;
  std::uint32_t boat = 0;
  std::uint32_t player = 0;
  friend bool operator==(const Disembarked&, const Disembarked&) = default;
};

// A player in a boat found no dry place to get out.
struct NoLanding {
  static constexpr std::uint8_t kKind = 0x27;
  static constexpr std::string_view kName = "noLanding";
  std::uint32_t player = 0;
  std::uint32_t boat = 0;
  friend bool operator==(const NoLanding&, const NoLanding&) = default;
};

// A rower's stroke began.
struct OarStroke {
  static constexpr std::uint8_t kKind = 0x28;
  static constexpr std::string_view kName = "oarStroke";
  double x = 0.0;  // the boat after its move
  double y = 0.0;
  double z = 0.0;
  double speed = 0.0;  // horizontal, m/s
  std::uint32_t boat = 0;
  friend bool operator==(const OarStroke&, const OarStroke&) = default;
};

// A boat hit a shore, a solid or another boat.
struct BoatBump {
  static constexpr std::uint8_t kKind = 0x29;
  static constexpr std::string_view kName = "boatBump";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double strength = 0.0;  // closing speed, m/s
  std::uint32_t boat = 0;
  friend bool operator==(const BoatBump&, const BoatBump&) = default;
};

}  // namespace ov_sim::systems::horse
