// This file defines `ChunkSolids`, the shared record of a chunk's obstacles and gameplay props: the colliders
// (vertical cylinders) with their 8 m grid index, and one list per prop kind. It belongs to the chunk_data
// module (see chunk_data.hpp). The readers that fill it from a chunk file are in colliders.hpp and props.hpp;
// the small one-byte value types and their checked conversion are here so that every decoder refuses the
// same bytes with the same text.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_world::chunk_data {

// One-byte value types. Their meanings belong to the simulation and the presenters that read them; here
// they are only numbers in a checked range, written as `Material{1}` and so on.
enum class Material : std::uint8_t {};
enum class ClimbSurface : std::uint8_t {};
enum class BaseKind : std::uint8_t {};
// The shape of a deck's top (read by the terrain map).
enum class DeckForm : std::uint8_t { Arch, Crown, Span, Stairs, Hump };
enum class SeatForm : std::uint8_t {};
enum class LandmarkKind : std::uint8_t {};
enum class Dwellers : std::uint8_t {};
enum class ContainerKind : std::uint8_t {};
enum class ChestSource : std::uint8_t {};
enum class Lock : std::uint8_t {};
enum class DoorKeyKind : std::uint8_t {};
enum class Size : std::uint8_t {};

// The name a value type is refused under and how many values it has (0 to count − 1).
template <class E>
struct ValueType;
template <>
struct ValueType<Material> {
  static constexpr std::string_view name = "Material";
  static constexpr std::uint8_t count = 3;
};
template <>
struct ValueType<ClimbSurface> {
  static constexpr std::string_view name = "ClimbSurface";
  static constexpr std::uint8_t count = 3;
};
template <>
struct ValueType<BaseKind> {
  static constexpr std::string_view name = "BaseKind";
  static constexpr std::uint8_t count = 3;
};
template <>
struct ValueType<DeckForm> {
  static constexpr std::string_view name = "DeckForm";
  static constexpr std::uint8_t count = 5;
};
template <>
struct ValueType<SeatForm> {
  static constexpr std::string_view name = "SeatForm";
  static constexpr std::uint8_t count = 4;
};
template <>
struct ValueType<LandmarkKind> {
  static constexpr std::string_view name = "LandmarkKind";
  static constexpr std::uint8_t count = 5;
};
template <>
struct ValueType<Dwellers> {
  static constexpr std::string_view name = "Dwellers";
  static constexpr std::uint8_t count = 3;
};
template <>
struct ValueType<ContainerKind> {
  static constexpr std::string_view name = "ContainerKind";
  static constexpr std::uint8_t count = 6;
};
template <>
struct ValueType<ChestSource> {
  static constexpr std::string_view name = "ChestSource";
  static constexpr std::uint8_t count = 2;
};
template <>
struct ValueType<Lock> {
  static constexpr std::string_view name = "Lock";
  static constexpr std::uint8_t count = 3;
};
template <>
struct ValueType<DoorKeyKind> {
  static constexpr std::string_view name = "DoorKeyKind";
  static constexpr std::uint8_t count = 4;
};
template <>
struct ValueType<Size> {
  static constexpr std::string_view name = "Size";
  static constexpr std::uint8_t count = 3;
};

// The value type of a byte, or the refusal text: the type's name, a blank and the byte ("Material 3").
template <class E>
std::expected<E, std::string> value_from_byte(std::uint8_t byte) {
  if (byte >= ValueType<E>::count) return std::unexpected(fmt::format("{} {}", ValueType<E>::name, byte));
  return E{byte};
}

// The byte of a value type.
template <class E>
constexpr std::uint8_t value_byte(E value) {
  return static_cast<std::uint8_t>(value);
}

// The edge record a collider may carry: a ground direction, a length and a flag.
struct ColliderEdge {
  std::array<double, 2> direction{};  // each component i16 / 32767
  double length = 0;                  // metres
  bool flag = false;
  friend bool operator==(const ColliderEdge&, const ColliderEdge&) = default;
};

// One obstacle: a vertical cylinder in world metres.
struct Collider {
  std::optional<std::uint32_t> link;
  std::optional<ColliderEdge> edge;
  double x = 0;  // centre, world metres
  double z = 0;
  double radius = 0;     // at most 16
  double base = 0;       // bottom height
  double top = 0;        // top height; +infinity when unbounded
  std::uint32_t id = 0;  // strictly ascending in file order
  bool bit4 = false;
  Material material{};
  ClimbSurface climb{};
  BaseKind base_kind{};
  friend bool operator==(const Collider&, const Collider&) = default;
};

// The 8 m cell index over a chunk's colliders: the colliders of cell (cx, cz) are
// items[offsets[k] .. offsets[k + 1]] with k = (cz − min_z) × width + (cx − min_x), in ascending order.
struct ColliderGrid {
  std::int32_t min_x = 0;  // cells
  std::int32_t min_z = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> offsets{0};  // width × height + 1 prefix sums
  std::vector<std::uint32_t> items;       // collider indices
  friend bool operator==(const ColliderGrid&, const ColliderGrid&) = default;
};

// The kinds of gameplay props, in the order of the prop lists.
enum class PropKind : std::uint8_t {
  Ladder = 0,
  Door = 1,
  Deck = 2,
  Bed = 3,
  Chest = 4,
  Board = 5,
  Waystone = 6,
  Den = 7,
  Stall = 8,
  Seat = 9,
  Forage = 10,
  Landmark = 11,
  Fire = 12,
  Tree = 13,
};
inline constexpr std::uint8_t kPropKindCount = 14;

// The text a prop kind prints as in messages ("Door").
std::string_view prop_kind_text(PropKind kind);

// The part every prop record starts with. Field letters of the kinds below (a, b, …) are the file's own
// neutral names; what they mean is settled by the props' readers.
struct PropBase {
  std::array<double, 2> facing{};  // a ground direction, each component i16 / 32767
  double x = 0;                    // world metres
  double y = 0;
  double z = 0;  // world metres
  std::uint32_t id = 0;
  friend bool operator==(const PropBase&, const PropBase&) = default;
};

struct LadderProp : PropBase {
  std::array<double, 3> top{};  // top point, world metres
  double w = 0;
  friend bool operator==(const LadderProp&, const LadderProp&) = default;
};

struct DoorProp : PropBase {
  std::uint32_t a = 0;
  std::uint8_t b = 0;
  std::array<double, 2> second{};  // second ground point (x, z), world metres
  std::uint8_t c = 0;
  double l1 = 0;
  double l2 = 0;
  double l3 = 0;
  bool bit0 = false;
  bool bit1 = false;
  bool not_bit2 = false;  // the negation of flag bit 2
  Lock lock{};
  std::int32_t p = 0;
  std::int32_t q = 0;
  DoorKeyKind key_kind{};
  std::uint32_t r = 0;
  std::uint8_t d = 0;
  friend bool operator==(const DoorProp&, const DoorProp&) = default;
};

struct DeckProp : PropBase {
  DeckForm form{};
  double a = 0;
  double b = 0;
  double c = 0;
  double e = 0;
  double f = 0;
  double g = 0;                // form 3 only, else 0
  double h = 0;                // form 3 only, else 0
  std::vector<double> treads;  // form 3 only: running sums of the deltas, metres
  friend bool operator==(const DeckProp&, const DeckProp&) = default;
};

struct BedProp : PropBase {
  std::uint32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::uint32_t d = 0;
  friend bool operator==(const BedProp&, const BedProp&) = default;
};

// A chest. The fields its source does not give hold fixed values: source 1 has container 0 and c, e, g all
// bits one; source 0 has size 0, a all bits one and flag false.
struct ChestProp : PropBase {
  ChestSource source{};
  ContainerKind container{};
  std::uint32_t c = 0;
  std::int32_t e = 0;
  std::uint32_t g = 0;
  std::uint32_t b = 0;
  std::uint32_t a = 0;
  Size size{};
  bool flag = false;
  friend bool operator==(const ChestProp&, const ChestProp&) = default;
};

struct BoardProp : PropBase {
  std::uint32_t a = 0;
  friend bool operator==(const BoardProp&, const BoardProp&) = default;
};

struct WaystoneProp : PropBase {
  std::uint32_t a = 0;
  friend bool operator==(const WaystoneProp&, const WaystoneProp&) = default;
};

struct DenProp : PropBase {
  std::uint32_t a = 0;
  Dwellers dwellers{};
  Size size{};
  std::uint8_t b = 0;
  bool flag = false;
  friend bool operator==(const DenProp&, const DenProp&) = default;
};

struct StallProp : PropBase {
  std::uint32_t a = 0;
  std::uint32_t raw = 0;  // four bytes taken as a little-endian u32
  friend bool operator==(const StallProp&, const StallProp&) = default;
};

struct SeatProp : PropBase {
  SeatForm form{};
  std::int32_t a = 0;
  std::int32_t b = 0;
  friend bool operator==(const SeatProp&, const SeatProp&) = default;
};

struct ForageProp : PropBase {
  std::uint8_t a = 0;
  friend bool operator==(const ForageProp&, const ForageProp&) = default;
};

struct LandmarkProp : PropBase {
  LandmarkKind kind{};
  std::uint32_t a = 0;
  double l = 0;
  friend bool operator==(const LandmarkProp&, const LandmarkProp&) = default;
};

struct FireProp : PropBase {
  friend bool operator==(const FireProp&, const FireProp&) = default;
};

struct TreeProp : PropBase {
  bool bit0 = false;
  bool bit1 = false;
  bool bit2 = false;
  double a = 0;
  double b = 0;
  friend bool operator==(const TreeProp&, const TreeProp&) = default;
};

// The fourteen prop lists of a chunk, in `PropKind` order, each in file order.
struct PropLists {
  std::vector<LadderProp> ladders;
  std::vector<DoorProp> doors;
  std::vector<DeckProp> decks;
  std::vector<BedProp> beds;
  std::vector<ChestProp> chests;
  std::vector<BoardProp> boards;
  std::vector<WaystoneProp> waystones;
  std::vector<DenProp> dens;
  std::vector<StallProp> stalls;
  std::vector<SeatProp> seats;
  std::vector<ForageProp> forages;
  std::vector<LandmarkProp> landmarks;
  std::vector<FireProp> fires;
  std::vector<TreeProp> trees;

  // Whether every list is empty.
  bool empty() const;
  friend bool operator==(const PropLists&, const PropLists&) = default;
};

// A chunk's colliders, their grid and its props. Made once by the chunk reader when at least one collider
// or prop was read, then shared read-only.
struct ChunkSolids {
  std::vector<Collider> colliders;
  ColliderGrid grid;
  PropLists props;
  friend bool operator==(const ChunkSolids&, const ChunkSolids&) = default;
};

}  // namespace ov_world::chunk_data
