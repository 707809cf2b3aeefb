// This file defines the people view of a realm (`PeopleRealm`): the one shared record through which every
// people rule reads the decoded realm. It adds a `Role` and a household `Standing` per person, and
// keeps the parts built on first use: per place its spots record (`PlaceSpots`) and walk graph, and for the
// whole realm the way index, the place lists and the herd summaries. It also defines `PlaceSpots` itself
// with its builder, and the small lookups on it: homes, inn spots and the seeded orders of persons.
//
// Names: `ov_realm::PlaceSpots` is the realm file's per-place spot lists (the layout); `PlaceSpots` here
// is the people rules' record made from it.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/once_cell.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_rules/people/ways.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_rules::people::realm {

using schedule::PlanLocation;
using schedule::Point;

// ---- Role and standing codes ----

// A person's role, by the position of its text in `kRoleTexts`; a text not in the list gives `Other`.
enum class Role : std::uint8_t {
  Farmer, Cottar, Fisher, Smith, Miller, Sawyer, Baker, Innkeeper,
  Priest, Guard, Watchman, Merchant, Craftsman, Porter, Miner, Smelter,
  Quarryman, Charcoal, Herder, Hunter, Ferryman, Beaconwatch, Steward, Servant,
  Hermit, Goodwife, Elder, Child, Musician, Other,
};
inline constexpr std::array<std::string_view, 29> kRoleTexts = {
    "farmer",   "cottar",   "fisher",    "smith",    "miller",   "sawyer",  "baker",     "innkeeper",
    "priest",   "guard",    "watchman",  "merchant", "craftsman", "porter", "miner",     "smelter",
    "quarryman", "charcoal", "herder",   "hunter",   "ferryman", "beaconwatch", "steward", "servant",
    "hermit",   "goodwife", "elder",     "child",    "musician"};
static_assert(kRoleTexts.size() == static_cast<std::size_t>(Role::Other));

// A person's standing in the household, by the position of its text in `kStandingTexts`; a text not in
// the list gives `Other`.
enum class Standing : std::uint8_t { Head, Spouse, Child, Elder, Kin, Keeper, Other };
inline constexpr std::array<std::string_view, 6> kStandingTexts = {"head", "spouse", "child", "elder", "kin", "keeper"};
static_assert(kStandingTexts.size() == static_cast<std::size_t>(Standing::Other));

// The role of a role text (exact, case-sensitive).
Role role_code(std::string_view text);
// The standing of a household-standing text (exact, case-sensitive).
Standing standing_code(std::string_view text);

// ---- Spot kinds ----

using schedule::kind_code;
using schedule::kSpotKindTexts;
using schedule::SpotKind;

// The spot kind of a kind text: its position in `kSpotKindTexts`, `Yard` for a text not in the list.
SpotKind spot_kind(std::string_view text);

// Indoor spot actions.
inline constexpr std::uint8_t kActSleep = 0;
inline constexpr std::uint8_t kActSit = 1;
inline constexpr std::uint8_t kActTable = 2;
inline constexpr std::uint8_t kActWork = 3;
inline constexpr std::uint8_t kActServe = 4;
inline constexpr std::uint8_t kActPlay = 5;
inline constexpr std::uint8_t kActCook = 6;
inline constexpr std::uint8_t kActStand = 7;
inline constexpr std::uint8_t kActFloor = 8;

// ---- The records of a place ----

// A spot inside a building, in world coordinates.
struct IndoorSpot {
  Point approach;                       // where a person walks to before taking the spot
  ov_realm::Point3 pos;                 // the spot in the world
  ov_realm::Point3 local;               // the spot in the building's own frame
  double heading = 0.0;                 // radians
  double approach_y = 0.0;              // world height of the approach point
  std::array<std::int32_t, 2> extra{};  // the claim (household slot, negative unclaimed) and the order number
  std::uint32_t group = 0;              // text index of the group word, 0 none
  std::int32_t room = -1;               // interior room index
  std::uint32_t prop = 0;               // text index of the furnishing's name, 0 none
  std::uint8_t action = 0;              // what a person does there (kAct...)
  std::uint8_t room_byte = 0;           // the byte of the spot's room record
  std::uint8_t flag = 0;
};

// A gathering place of a settlement.
struct Venue {
  PlanLocation spot_a;
  PlanLocation spot_b;
  std::vector<PlanLocation> seats;
  std::vector<PlanLocation> standing;
  std::int32_t number = 0;  // matched against a household's home building number
};

// A shop hand's bench and hours.
struct ShopWork {
  PlanLocation where;          // the bench
  double opens = 0.0;          // hour the shop opens
  double closes = 0.0;         // hour the shop closes
  std::uint32_t building = 0;  // the shop's building number within the place
  std::uint8_t activity = 0;   // the work's activity code
};

// The spots, venues, indoor spots, keepers and stalls of one place, in world coordinates. Owns all its
// lists; nothing in it points into the realm.
struct PlaceSpots {
  std::vector<PlanLocation> spots_a;
  std::vector<PlanLocation> spots_b;
  std::vector<std::vector<PlanLocation>> stall_groups;
  std::vector<PlanLocation> spots_c;
  std::vector<PlanLocation> spots_d;
  std::vector<PlanLocation> spots_e;
  std::vector<PlanLocation> spots_f;  // work places of farmers and cottars
  std::vector<PlanLocation> spots_g;  // the fishers' places
  std::vector<std::pair<std::int32_t, std::vector<PlanLocation>>> keyed_spot_lists;  // by building number
  std::vector<Venue> venues;
  std::vector<std::optional<std::vector<IndoorSpot>>> building_spots;  // one per building; none without interior
  std::vector<schedule::OpenSpot> open_spots;
  std::map<std::int32_t, PlanLocation> home_spots;  // building number × 4 + slot
  std::map<std::int32_t, std::vector<PlanLocation>> home_spot_lists;
  std::map<std::int32_t, PlanLocation> keyed_spots;  // by a household's plot
  std::map<std::int32_t, std::vector<PlanLocation>> keyed_spot_map;  // by building number
  std::map<std::int32_t, PlanLocation> keyed_spots_2;  // by person index: a person's own work place
  std::map<std::uint32_t, std::uint32_t> keepers;      // person → kept building number
  std::map<std::uint32_t, ShopWork> shop_hands;        // person → bench and hours
  std::map<std::uint32_t, std::pair<std::optional<PlanLocation>, std::optional<PlanLocation>>> merchant_stalls;
  std::uint32_t place = 0;
};

// ---- The view ----

// A realm person with the codes the view worked out for it.
struct PersonEntry {
  const ov_realm::RealmPerson& person;
  Role role = Role::Other;
  Standing house_role = Standing::Other;
};

// The people rules' view of one realm. Shared read-only between threads; its once-built parts are built
// by the first caller that needs them.
class PeopleRealm {
 public:
  // The view of `realm`, with both code lists filled and every once-built part empty.
  explicit PeopleRealm(std::shared_ptr<const ov_realm::Realm> realm);
  PeopleRealm(const PeopleRealm&) = delete;
  PeopleRealm& operator=(const PeopleRealm&) = delete;

  // A new view behind a counted shared handle.
  static std::shared_ptr<const PeopleRealm> create(std::shared_ptr<const ov_realm::Realm> realm);

  const ov_realm::Realm& realm() const { return *realm_; }
  const std::shared_ptr<const ov_realm::Realm>& realm_handle() const { return realm_; }
  const std::vector<Role>& roles() const { return roles_; }
  const std::vector<Standing>& house_roles() const { return house_roles_; }

  // The spots record of place `place`, built on first use; a place past the places stops the program.
  const PlaceSpots& place(std::uint32_t place) const;
  // The walk graph of place `place`, built on first use; an empty graph (no routes) for a place past the
  // realm's walk records.
  const nav::WalkGraph& walk_graph(std::uint32_t place) const;
  // The way index of the realm's way network, built on first use.
  const ways::WayIndex& way_cells() const;
  // The place lists of travel, built on first use.
  const travel::PlaceLists& place_lists() const;
  // One summary per realm herd, built on first use.
  const std::vector<travel::HerdSummary>& herds() const;

  // Person `index` with its codes; an index past the persons or the code lists stops the program.
  PersonEntry person(std::uint32_t index) const;
  // Household `index`; an index past the households stops the program.
  const ov_realm::Household& household(std::uint32_t index) const;
  // The residents (person indices, realm order) and households of place `place`.
  const std::vector<std::uint32_t>& residents(std::uint32_t place) const;
  const std::vector<std::uint32_t>& households_of(std::uint32_t place) const;
  // The text at `index`, empty past the table.
  std::string_view text(std::uint32_t index) const { return realm_->text(index); }
  // The number of places.
  std::uint32_t place_count() const { return static_cast<std::uint32_t>(place_count_); }

 private:
  std::shared_ptr<const ov_realm::Realm> realm_;
  std::vector<Role> roles_;
  std::vector<Standing> house_roles_;
  std::size_t place_count_ = 0;
  std::unique_ptr<OnceCell<PlaceSpots>[]> places_;
  std::unique_ptr<OnceCell<nav::WalkGraph>[]> walks_;
  OnceCell<ways::WayIndex> way_cells_;
  OnceCell<travel::PlaceLists> place_lists_;
  OnceCell<std::vector<travel::HerdSummary>> herds_;
};

// The kind text of place `place` ("city", "town", ...), empty when its index is past the text table.
std::string_view place_kind(const ov_realm::Realm& realm, std::uint32_t place);

// The location of a realm spot.
PlanLocation to_location(const ov_realm::Spot& spot, const ov_realm::Realm& realm);

// The place to stand at indoor spot `spot` of building `building`, used as a spot of kind `kind`: its
// approach point, height and heading, flag 0.
PlanLocation indoor_location(const IndoorSpot& spot, std::int32_t building, SpotKind kind);

// The spots record of place `place`. The builder of the view's place cells.
PlaceSpots build_place_spots(const PeopleRealm& view, std::uint32_t place);

// ---- Homes, inns and seeded orders ----

// Where the dwelling `dwelling`, slot `slot` lives: its home spot, else the dwelling's slot-0 spot, else
// the place centre.
PlanLocation home_location(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t dwelling,
                           std::uint32_t slot);

// The home spot of person `person`'s household, without fallbacks.
std::optional<PlanLocation> household_home(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t person);

// An inn's stage, seats and places at the bar.
struct InnSpots {
  std::optional<PlanLocation> stage;
  std::vector<PlanLocation> seats;
  std::vector<PlanLocation> bar;
};

// The inn spots of building `building`; nothing when it has no seats.
std::optional<InnSpots> inn_spots(const PeopleRealm& view,
                                  const std::vector<std::optional<std::vector<IndoorSpot>>>& building_spots,
                                  std::int32_t building);

// Sorts `persons` by (seed XOR id) mod `modulus`, then by person index.
void seeded_person_order(const PeopleRealm& view, std::vector<std::uint32_t>& persons, std::uint32_t seed,
                         std::uint32_t modulus);

}  // namespace ov_rules::people::realm
