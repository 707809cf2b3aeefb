// This file defines `Realm`, the decoded realm file: one immutable record holding every list of the file,
// the two per-place index lists built after decoding, a shared copy of the file's bytes and the word table
// built on first use. `ov_realm::decode::decode_realm` makes it; nothing changes it afterwards, so any number
// of threads read it without locks. Records refer to each other by u32 list indices and to texts by indices
// into `strings`. The queries over the record are in "ov_realm/queries.hpp"; docs/realm.md maps the names
// other parts of the game use for these records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_realm {

// A point on the ground, metres.
struct Point {
  double x = 0;
  double z = 0;
  bool operator==(const Point&) const = default;
};

// A point with its height, metres.
struct Point3 {
  double x = 0;
  double y = 0;
  double z = 0;
  bool operator==(const Point3&) const = default;
};

// A rectangle in a building's own frame, metres.
struct Rect {
  double min_x = 0;
  double min_z = 0;
  double max_x = 0;
  double max_z = 0;
  bool operator==(const Rect&) const = default;
};

using Path = std::vector<Point>;

// ---- Section 2: the realm header -------------------------------------------------------------------------

// Where a new player (or the player's horse) is placed and which way it faces.
struct StartPose {
  double x = 0;
  double z = 0;
  double heading = 0;  // radians
  bool operator==(const StartPose&) const = default;
};

// The realm's seed, square extent, centre and start poses.
struct RealmHeader {
  std::uint32_t name_a = 0;
  std::uint32_t map_name = 0;  // string index of the map's name
  std::uint32_t seed = 0;
  double half_extent = 0;  // half the side of the realm square
  std::int32_t extra_int = 0;
  std::int32_t centre = 0;  // the square's centre is (centre, centre)
  std::uint32_t extra_count = 0;
  bool flag_b = false;
  bool flag_c = false;
  std::optional<Point> centre_point{};
  double extra_value = 0;
  StartPose player_start{};
  StartPose horse_start{};
  Point extra_point{};
  Path outline{};
  bool operator==(const RealmHeader&) const = default;
};

// ---- Section 3: places -----------------------------------------------------------------------------------

struct PlaceLane {
  std::uint32_t kind = 0;  // "lane", "path", "street", ...
  double width = 0;
  Path line{};
  bool operator==(const PlaceLane&) const = default;
};

struct PlaceArea {
  std::uint32_t kind = 0;
  std::uint32_t kind_b = 0;  // 0 for `areas` and `fields`, which carry no second word
  Path outline{};
  bool operator==(const PlaceArea&) const = default;
};

struct PlaceShape {
  Path outline{};
  std::uint32_t label = 0;
  bool has_mark = false;
  Point mark{};  // (0, 0) without a mark
  std::optional<Path> trail{};
  bool operator==(const PlaceShape&) const = default;
};

struct PlaceMark {
  std::uint32_t number = 0;
  Point at{};
  Path line{};
  bool operator==(const PlaceMark&) const = default;
};

struct PlaceBand {
  double width = 0;
  Path line{};
  bool operator==(const PlaceBand&) const = default;
};

// A settlement or other named site, with the run of buildings that belongs to it.
struct RealmPlace {
  std::uint32_t name = 0;
  std::uint32_t kind = 0;  // "city", "village", "hamlet", ...
  std::uint32_t label_c = 0;
  std::uint32_t label_d = 0;
  Point centre{};
  double radius = 0;
  std::uint32_t first_building = 0;  // the place's buildings are [first_building, first_building + building_count)
  std::uint32_t building_count = 0;
  std::vector<PlaceLane> lanes{};
  std::vector<PlaceArea> areas{};
  std::vector<PlaceShape> shapes{};
  std::vector<PlaceArea> fields{};
  std::vector<PlaceArea> tagged_areas{};
  std::vector<Path> outlines_a{};
  std::vector<Path> outlines_b{};
  std::vector<PlaceMark> marks{};
  std::vector<PlaceBand> bands{};
  std::int32_t extra_int = 0;
  bool operator==(const RealmPlace&) const = default;
};

// ---- Section 4: buildings --------------------------------------------------------------------------------

// One structure of a place. Building coordinates turn with the building around `origin`.
struct RealmBuilding {
  std::uint32_t place = 0;
  std::uint32_t kind = 0;
  std::uint32_t label = 0;
  std::uint32_t trade = 0;
  std::uint32_t tag_bits = 0;
  Point origin{};
  double rot_cos = 1;
  double rot_sin = 0;
  double base_height = 0;
  Point footprint_offset{};
  Point footprint_size{};  // x is the width, z the depth
  double extra_height = 0;
  double size_a = 0;
  double size_b = 0;
  bool flag_0 = false;
  bool flag_1 = false;
  bool flag_2 = false;  // indexed by the law rules
  bool flag_3 = false;
  bool flag_4 = false;
  std::optional<std::uint32_t> interior{};

  // The world point (x, z) in building coordinates.
  Point to_local(Point world) const;
  // The building-local point (x, z) in world coordinates.
  Point to_world(Point local) const;
  bool operator==(const RealmBuilding&) const = default;
};

// ---- Section 5: interiors --------------------------------------------------------------------------------

struct InteriorRoom {
  std::uint32_t label = 0;  // the word "cell" marks a gaol cell
  std::uint8_t byte_a = 0;
  std::uint8_t byte_b = 0;
  Rect area{};
  double floor = 0;
  double top = 0;
  bool room_flag = false;
  std::int32_t link = -1;  // negative for none
  bool operator==(const InteriorRoom&) const = default;
};

struct InteriorFloor {
  Rect area{};
  double height_start = 0;
  double height_end = 0;
  std::uint8_t axis = 0;  // 0: the height runs along x, otherwise along z
  bool operator==(const InteriorFloor&) const = default;
};

struct InteriorWall {
  Point from{};
  Point to{};
  double bottom = 0;
  double top = 0;
  double thickness = 0;
  std::uint32_t kind = 0;
  bool operator==(const InteriorWall&) const = default;
};

struct InteriorOpening {
  std::uint8_t code = 0;
  Point3 at{};
  std::uint8_t facing = 0;  // quarter turns
  double width = 0;
  double height = 0;
  Point hinge{};
  std::int8_t swing = 1;  // +1 or -1
  double amount = 0;      // stored in 1/4096 units
  bool lit = false;
  bool flag_b = false;
  std::uint32_t label = 0;
  std::int32_t side_a = 0;
  std::int32_t side_b = 0;
  std::uint32_t name_b = 0;
  std::uint32_t name_c = 0;  // the word "cell" marks a cell door
  std::uint8_t code_b = 0;
  bool operator==(const InteriorOpening&) const = default;
};

struct InteriorFixture {
  std::uint32_t kind = 0;
  Point3 at{};
  std::uint8_t turn = 0;  // quarter turns
  double width = 0;
  double height = 0;
  double depth = 0;
  std::uint32_t tag_bits = 0;
  std::int32_t ref_a = 0;
  std::int32_t ref_b = 0;
  bool solid = false;
  bool exempt = false;
  bool operator==(const InteriorFixture&) const = default;
};

struct InteriorMarker {
  std::uint8_t code = 0;
  std::uint32_t label = 0;
  Point3 at{};
  std::int32_t value_a = 0;
  std::int32_t value_b = 0;
  std::uint32_t count = 0;
  bool operator==(const InteriorMarker&) const = default;
};

struct InteriorFire {
  std::uint32_t kind = 0;
  Point3 at{};
  std::int32_t value_a = 0;
  double radius = 0;
  double strength = 0;  // stored in thousandths
  std::int32_t value_b = 0;
  std::int32_t value_c = 0;
  bool operator==(const InteriorFire&) const = default;
};

// A place inside where a person takes up an activity. `room` and `fixture` are not checked when the realm
// is read: test 0 <= index < count before use.
struct InteriorSpot {
  std::uint32_t activity = 0;
  std::uint32_t work = 0;
  Point3 at{};
  double dir_x = 0;
  double dir_z = 0;
  std::int32_t room = -1;
  std::int32_t value_a = 0;
  std::int32_t value_b = 0;
  std::int32_t fixture = -1;
  Point point_b{};
  double height_b = 0;
  bool spot_flag = false;
  bool operator==(const InteriorSpot&) const = default;
};

struct InteriorGroup {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t label = 0;
  std::vector<std::uint32_t> members{};
  bool operator==(const InteriorGroup&) const = default;
};

struct InteriorPost {
  Point centre{};
  double side = 0;
  double bottom = 0;
  double top = 0;
  bool operator==(const InteriorPost&) const = default;
};

struct InteriorDot {
  Point3 at{};
  std::uint8_t code = 0;
  double size = 0;
  bool operator==(const InteriorDot&) const = default;
};

// The inside of a building, in building coordinates (heights relative to the building's base height).
struct RealmInterior {
  std::uint32_t code = 0;
  bool open_flag = false;
  Rect bounds{};
  std::vector<InteriorRoom> rooms{};
  std::vector<InteriorFloor> floors{};
  std::vector<InteriorWall> walls{};
  std::vector<InteriorOpening> openings{};
  std::vector<InteriorFixture> fixtures{};
  std::vector<InteriorMarker> markers{};
  std::vector<InteriorFire> fires{};
  std::vector<InteriorSpot> spots{};
  std::vector<InteriorGroup> groups{};
  std::vector<InteriorPost> posts{};
  std::vector<Rect> zones{};
  std::vector<InteriorDot> dots{};
  bool operator==(const RealmInterior&) const = default;
};

// ---- Section 6: indoor graphs ----------------------------------------------------------------------------

struct IndoorTag {
  std::uint32_t node = 0;  // not checked against the node count
  std::uint32_t tag = 0;
  bool operator==(const IndoorTag&) const = default;
};

struct IndoorEntry {
  std::int32_t value = 0;
  std::uint32_t node = 0;  // not checked against the node count
  Point at{};
  std::uint32_t extra = 0;
  bool operator==(const IndoorEntry&) const = default;
};

// The walking graph inside interior i (same index). Edges are stored both ways; the neighbours of node n
// are neighbours[offsets[n] .. offsets[n + 1]], ascending.
struct IndoorGraph {
  std::vector<Point3> nodes{};
  std::vector<IndoorTag> tagged{};
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> neighbours{};
  std::vector<IndoorEntry> entries{};
  bool operator==(const IndoorGraph&) const = default;
};

// ---- Section 7: persons and households -------------------------------------------------------------------

struct RealmPerson {
  std::uint32_t id = 0;  // stable identity, the key of per-person choices
  std::uint32_t name = 0;
  std::uint32_t name_b = 0;
  bool flag_a = false;
  std::uint8_t age = 0;  // age class, 0 to 3
  std::uint8_t day_order = 0;
  std::uint32_t role = 0;
  std::uint32_t name_d = 0;
  std::uint32_t name_e = 0;
  std::uint32_t place = 0;
  std::uint32_t household = 0;
  std::uint32_t kin = 0;  // standing in the household: "head", "spouse", ...
  double value_a = 0;     // stored in thousandths, signed
  double value_b = 0;     // stored in thousandths, unsigned
  bool fiddler = false;
  bool operator==(const RealmPerson&) const = default;
};

struct Household {
  std::uint32_t place = 0;
  std::uint32_t value_a = 0;
  std::uint32_t value_b = 0;
  std::int32_t value_c = -1;  // negative for none
  std::uint32_t name_a = 0;
  std::int32_t value_d = 0;
  std::uint32_t name_b = 0;
  bool flag = false;
  std::vector<std::uint32_t> members{};  // person indices, in file order
  bool operator==(const Household&) const = default;
};

// ---- Sections 8 and 9: graphs ----------------------------------------------------------------------------

// A graph of points with lines and two numbers (section 8); one per place, the place's walk record: the
// lines are its obstacle polygons and value_a .. value_b the exempt range of polygon indices.
struct RealmNet {
  Path nodes{};
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> neighbours{};
  std::vector<Path> lines{};
  std::uint32_t value_a = 0;
  std::uint32_t value_b = 0;
  bool operator==(const RealmNet&) const = default;
};

// The network of ways between places (section 9); each edge carries one flag (0 or 1) in both directions.
struct WayGraph {
  Path nodes{};
  std::vector<std::uint32_t> offsets{};
  std::vector<std::uint32_t> neighbours{};
  std::vector<std::uint8_t> flags{};
  bool operator==(const WayGraph&) const = default;
};

// ---- Section 10: place spots -----------------------------------------------------------------------------

struct Spot {
  Point position{};
  double heading = 0;  // radians
  std::uint32_t kind = 0;
  std::int32_t number = 0;
  bool flag = false;
  std::optional<std::uint32_t> alt_name{};
  std::optional<Point> alt_point{};
  std::optional<double> extra{};
  bool operator==(const Spot&) const = default;
};

struct KeyedSpot {
  std::uint32_t key = 0;
  Spot spot{};
  bool operator==(const KeyedSpot&) const = default;
};

struct KeyedSpotList {
  std::uint32_t key = 0;
  std::vector<Spot> spots{};
  bool operator==(const KeyedSpotList&) const = default;
};

struct SpotCluster {
  std::uint32_t key = 0;
  std::vector<Spot> first{};
  std::vector<Spot> second{};
  Spot spot_a{};
  Spot spot_b{};
  bool operator==(const SpotCluster&) const = default;
};

struct SpotMarker {
  std::uint32_t label = 0;
  Point position{};
  double u = 0;
  double v = 0;
  double length = 0;
  std::int32_t number = 0;
  bool operator==(const SpotMarker&) const = default;
};

// The spots of one place (entry i belongs to place i; the list may be shorter than the places).
struct PlaceSpots {
  std::vector<KeyedSpot> keyed_1{};
  std::vector<KeyedSpotList> groups_2{};
  std::vector<KeyedSpot> keyed_3{};
  std::vector<Spot> spots_4{};
  std::vector<Spot> spots_5{};
  std::vector<std::vector<Spot>> spot_sets_6{};
  std::vector<Spot> spots_7{};
  std::vector<Spot> spots_8{};
  std::vector<Spot> spots_9{};
  std::vector<Spot> spots_10{};
  std::vector<Spot> spots_11{};
  std::vector<KeyedSpotList> groups_12{};
  std::vector<KeyedSpotList> groups_13{};
  std::vector<SpotCluster> clusters_14{};
  std::vector<SpotMarker> markers_15{};
  std::vector<KeyedSpot> keyed_16{};
  bool operator==(const PlaceSpots&) const = default;
};

// ---- Sections 11 to 14 -----------------------------------------------------------------------------------

struct LinkRow {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t label = 0;
  std::uint32_t value = 0;
  bool flag = false;
  bool operator==(const LinkRow&) const = default;
};

struct LinkList {
  std::vector<LinkRow> rows{};
  bool operator==(const LinkList&) const = default;
};

struct IndexPair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  bool operator==(const IndexPair&) const = default;
};

struct IndexPairs {
  std::vector<IndexPair> pairs{};
  std::vector<std::int32_t> numbers{};
  bool operator==(const IndexPairs&) const = default;
};

// A named point that counts as discovered once a player has come near it (the waystones).
struct DiscoverySite {
  Point3 position{};
  std::uint32_t name = 0;
  bool operator==(const DiscoverySite&) const = default;
};

// A camp of foes.
struct CampSite {
  Point position{};
  std::optional<double> extra{};
  std::uint8_t size = 0;      // 0 to 2
  std::uint8_t dwellers = 0;  // 0 to 2: how the camp's foes are counted
  std::uint8_t code = 0;
  bool flag = false;
  std::uint32_t name = 0;  // an empty string: the camp has no name
  std::int32_t number = 0;
  bool operator==(const CampSite&) const = default;
};

// ---- Section 15: caves -----------------------------------------------------------------------------------

struct TunnelPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  double radius = 0;
  bool operator==(const TunnelPoint&) const = default;
};

struct CaveNode {
  Point3 at{};
  double size_a = 0;
  std::uint8_t code = 0;
  double size_b = 0;
  bool operator==(const CaveNode&) const = default;
};

struct CampLink {
  std::uint32_t camp = 0;  // index into camp_sites; not checked when the realm is read
  bool active = false;
  bool operator==(const CampLink&) const = default;
};

struct CaveSpawn {
  Point3 at{};
  std::uint8_t size = 0;  // 0 to 2
  bool flag = false;
  bool operator==(const CaveSpawn&) const = default;
};

struct CaveMark {
  Point3 at{};
  double strength = 0;  // the stored byte / 100
  bool operator==(const CaveMark&) const = default;
};

struct CaveExtent {
  double a = 0;
  double b = 0;
  double c = 0;
  bool operator==(const CaveExtent&) const = default;
};

struct Cave {
  std::uint32_t name = 0;
  Point position{};
  std::vector<TunnelPoint> tunnel{};
  std::vector<CaveNode> nodes{};
  std::vector<CampLink> camp_links{};
  std::vector<CaveSpawn> spawns{};
  std::vector<CaveMark> marks{};
  std::uint32_t item = 0;  // string index of an item-kind key
  std::optional<CaveExtent> extent{};
  Path outline{};
  bool operator==(const Cave&) const = default;
};

// ---- Section 16: the level grid --------------------------------------------------------------------------

// A square grid of area levels over the whole world; cell (c, r) at index c + side * r, x along c.
struct LevelGrid {
  std::vector<float> levels{};
  double cell = 0;
  double origin = 0;
  std::uint32_t side = 0;
  bool operator==(const LevelGrid&) const = default;
};

// ---- Sections 17 and 18: waters, landings, walls ---------------------------------------------------------

struct Water {
  std::uint32_t name = 0;
  double level = 0;
  Path outline{};
  double value_b = 0;
  double value_c = 0;
  double value_d = 0;
  double value_e = 0;
  bool flag = false;
  bool operator==(const Water&) const = default;
};

// A boat landing; `water` is not checked when the realm is read (negative means none).
struct Landing {
  std::uint8_t kind = 0;  // 0 to 2
  std::int32_t water = -1;
  std::int32_t number = 0;
  Point3 spot{};
  Point berth{};
  double dir_x = 0;
  double dir_z = 0;
  bool operator==(const Landing&) const = default;
};

struct WallLine {
  std::uint8_t kind = 0;  // 0 to 2
  double width = 0;
  Path line{};
  bool operator==(const WallLine&) const = default;
};

struct WallRing {
  Point centre{};
  double radius = 0;
  bool operator==(const WallRing&) const = default;
};

// ---- Section 19: herds -----------------------------------------------------------------------------------

struct HerdPointPlace {
  Point point{};
  std::uint32_t place = 0;
  bool operator==(const HerdPointPlace&) const = default;
};

struct HerdPlacePath {
  std::uint32_t place = 0;
  Path path{};
  Point point{};
  bool operator==(const HerdPlacePath&) const = default;
};

struct HerdPathPoints {
  Path path{};
  Point a{};
  Point b{};
  bool operator==(const HerdPathPoints&) const = default;
};

struct HerdMark {
  Point a{};
  double heading = 0;  // radians
  Point b{};
  bool operator==(const HerdMark&) const = default;
};

struct HerdMarks {
  Path path{};
  Point point{};
  double u = 0;
  double v = 0;
  std::vector<HerdMark> marks{};
  bool operator==(const HerdMarks&) const = default;
};

// A herd of farm beasts belonging to a place.
struct Herd {
  std::uint8_t kind = 0;  // beast kind, 0 to 14
  std::uint8_t variant = 0;
  std::uint32_t home_place = 0;
  std::int32_t household = -1;  // negative for none
  std::uint32_t count = 0;
  std::uint32_t second_count = 0;
  std::uint32_t extra = 0;
  bool flag0 = false;
  bool flag1 = false;
  bool flag2 = false;
  Path area{};  // empty or at least 3 points
  Point anchor{};
  double span = 0;
  Point gather_point{};
  std::optional<std::vector<Path>> option_3{};
  std::optional<HerdPointPlace> option_4{};
  std::optional<HerdPlacePath> option_5{};
  std::optional<HerdPathPoints> option_6{};
  std::optional<HerdMarks> option_7{};
  bool operator==(const Herd&) const = default;
};

// ---- Section 20: line pieces, building rectangles, way nodes ---------------------------------------------

// One piece of a linear feature near a place ("dryStoneWall" and the like).
struct LinePiece {
  double x = 0;
  double z = 0;
  double dx = 0;
  double dz = 0;
  double extent = 0;
  std::uint32_t kind = 0;
  bool operator==(const LinePiece&) const = default;
};

// One building's rectangle in its own frame: corner (a, b) and the opposite corner (c, d).
struct BuildingRect {
  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
  bool operator==(const BuildingRect&) const = default;
};

// Extra data of one way-graph node: the node that gives it a direction, and a side.
struct WayNode {
  std::uint32_t first = 0;  // the node's own index when none is stored
  bool has_first = false;
  bool side = false;
  bool operator==(const WayNode&) const = default;
};

// ---- Sections 21 to 23 -----------------------------------------------------------------------------------

struct RealmSite {
  double x = 0;
  double z = 0;
  std::uint32_t kind = 0;  // "landmark", "cave", "ruin", "camp", "arch", ...
  std::uint32_t name = 0;
  std::uint32_t text_c = 0;
  std::int32_t value = 0;
  std::uint32_t text_d = 0;
  std::uint32_t text_e = 0;
  bool operator==(const RealmSite&) const = default;
};

struct NamedPoint {
  double x = 0;
  double z = 0;
  std::uint32_t name = 0;
  bool operator==(const NamedPoint&) const = default;
};

struct RealmShop {
  std::uint32_t value_a = 0;
  std::int32_t value_b = -1;  // negative for none
  std::int32_t value_c = -1;  // negative for none
  std::uint32_t keeper = 0;   // person index
  std::uint32_t label = 0;
  std::uint8_t trade_kind = 0;  // 0 to 11
  bool flag_a = false;
  bool flag_b = false;
  bool operator==(const RealmShop&) const = default;
};

struct TradeSpot {
  double x = 0;
  double z = 0;
  double dx = 0;
  double dz = 0;
  bool operator==(const TradeSpot&) const = default;
};

// One place's shops and trade spots; the list holds one per place or none at all.
struct PlaceTrade {
  std::vector<RealmShop> shops{};
  std::vector<TradeSpot> spots{};
  bool operator==(const PlaceTrade&) const = default;
};

// ---- The record ------------------------------------------------------------------------------------------

// The string indices of the fixed words that consumers compare names with; kNoWord when a word is absent.
struct RealmWords {
  static constexpr std::uint32_t kNoWord = 4294967295u;
  std::uint32_t cell = kNoWord;
  std::uint32_t pallet = kNoWord;
  std::uint32_t watch_house = kNoWord;
  std::uint32_t city_gate = kNoWord;
  std::uint32_t city = kNoWord;
  std::uint32_t churchyard = kNoWord;
  std::uint32_t priest = kNoWord;
  std::uint32_t watchman = kNoWord;
  std::uint32_t guard = kNoWord;
  std::uint32_t merchant = kNoWord;
  std::uint32_t head = kNoWord;
  std::uint32_t inn = kNoWord;
  std::uint32_t camp = kNoWord;
  std::uint32_t waystone = kNoWord;
  std::uint32_t porch = kNoWord;
  std::uint32_t sleep = kNoWord;
  std::uint32_t none = kNoWord;
  bool operator==(const RealmWords&) const = default;
};

// The words of `RealmWords`, in field order.
inline constexpr std::array<std::string_view, 17> kRealmWordTexts = {
    "cell", "pallet", "watchHouse", "cityGate", "city",     "churchyard", "priest", "watchman", "guard",
    "merchant", "head", "inn",     "camp",     "waystone", "porch",      "sleep",  "none"};

// The word table of one record, built once on first use; a copy or a moved-from record starts unbuilt.
class LazyWords {
 public:
  LazyWords() = default;
  LazyWords(const LazyWords&) : cell_(std::make_unique<Cell>()) {}
  LazyWords(LazyWords&&) noexcept = default;
  LazyWords& operator=(const LazyWords&) {
    cell_ = std::make_unique<Cell>();
    return *this;
  }
  LazyWords& operator=(LazyWords&&) noexcept = default;

  const RealmWords& get(const std::vector<std::string>& strings) const;

 private:
  struct Cell {
    std::once_flag once{};
    RealmWords words{};
  };
  std::unique_ptr<Cell> cell_ = std::make_unique<Cell>();
};

// The decoded realm file. Lists are in file order; a missing section leaves its lists empty.
struct Realm {
  std::vector<std::string> strings{};
  LazyWords words_cell{};  // read through words()
  RealmHeader header{};
  std::vector<RealmPlace> places{};
  std::vector<RealmBuilding> buildings{};
  std::vector<RealmInterior> interiors{};
  std::vector<IndoorGraph> indoor_graphs{};  // one per interior
  std::vector<RealmPerson> persons{};
  std::vector<Household> households{};
  std::vector<RealmNet> nets{};  // the places' walk records, one per place; may be shorter
  WayGraph way_graph{};
  std::vector<PlaceSpots> place_spots{};  // one per place; may be shorter
  std::vector<LinkList> link_lists{};
  std::vector<IndexPairs> index_pairs{};
  std::vector<DiscoverySite> discovery_sites{};
  std::vector<CampSite> camp_sites{};
  std::vector<Cave> caves{};
  std::optional<LevelGrid> level_grid{};
  std::vector<Water> waters{};
  std::vector<Landing> landings{};
  std::vector<WallLine> wall_lines{};
  std::vector<WallRing> wall_rings{};
  std::vector<Herd> herds{};
  std::vector<std::vector<LinePiece>> line_pieces{};  // one per place; may be shorter
  std::vector<BuildingRect> building_rects{};         // one per building; may be shorter
  std::vector<WayNode> way_nodes{};                   // one per way-graph node; may be shorter
  std::vector<NamedPoint> named_points{};
  std::vector<RealmSite> sites{};
  std::vector<PlaceTrade> places_trade{};  // empty or one per place
  std::vector<std::vector<std::uint32_t>> places_persons{};     // per place, ascending person indices
  std::vector<std::vector<std::uint32_t>> places_households{};  // per place, ascending household indices
  std::shared_ptr<const std::vector<std::uint8_t>> file_bytes{};  // the whole file as decoded

  // The word table, built on the first call (once, even when several threads ask at the same time).
  const RealmWords& words() const { return words_cell.get(strings); }

  // The text at a string index; the empty text for an index past the table.
  std::string_view text(std::uint32_t index) const {
    return index < strings.size() ? std::string_view(strings[index]) : std::string_view();
  }
};

}  // namespace ov_realm
