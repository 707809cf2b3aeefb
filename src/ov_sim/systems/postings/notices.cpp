/*
 * Makes the list of notices one board shows on one day. A `NoticeMaker` draws how many to aim for,
 * shuffles the order of kinds and tries each in turn; a kind gathers its candidates, picks one,
 * then sets target, pay and reward. All chance comes from a single stream seeded from day, place
 * and world seed, so the number and order of draws are part of the result: adding, dropping or
 * moving one changes what follows. A shared set of used keys keeps a board from offering the same
 * target twice.
 */
#include "ov_sim/systems/postings/notices.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/postings/targets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace ov_sim::systems::postings {
namespace {

using ov_rules::items::ItemKind;

// The notice stream of one board place and day: a Mulberry32 stream seeded from the day, the place and the
// world seed, so that the same board shows the same notices all day on every machine.
class NoticeStream {
 public:
  NoticeStream(std::uint32_t day, std::uint32_t place, std::uint32_t seed) : state_(start(day, place, seed)) {}

  // Each draw advances `state_`, so two calls in a row give different numbers.
  double draw() { return ov_base::mulberry32_draw(state_); }
  // floor(n × r) for a fresh draw r; the draw is made even when n is 0 (then nothing is picked).
  std::optional<std::size_t> pick(std::size_t n) {
    const double r = draw();
    if (n == 0) return std::nullopt;
    // With n = 4 and r = 0.6, 2.4 is floored to index 2. The `min` below keeps the index inside
    // the list whatever the rounding.
    const auto i = static_cast<std::size_t>(std::floor(static_cast<double>(n) * r));
    return std::min(i, n - 1);
  }

 private:
  // Unsigned arithmetic wraps by definition, so overflow in these products is harmless and comes
  // out alike on every platform.
  static std::uint32_t start(std::uint32_t day, std::uint32_t place, std::uint32_t seed) {
    return notice_mix((day * 0x165667B1u + 0x40A0847Fu) ^ (place * 0xC2B2AE35u + 0xA516C667u) ^
                      ((seed ^ 0x9E3779B9u) * 0x85EBCA6Bu));
  }

  std::uint32_t state_;
};

// The reward items a notice may promise, by the notice's level: below 6, 6 to 12, 13 and above.
constexpr std::array<std::array<ItemKind, 4>, 3> kNoticeRewards = {{
    {ov_rules::items::kHealthPotion, ov_rules::items::kManaPotion, ov_rules::items::kScrollRevive,
     ov_rules::items::kPageMend},
    {ov_rules::items::kScrollRevive, ov_rules::items::kPageWind, ov_rules::items::kPageLightning,
     ov_rules::items::kPageIce},
    {ov_rules::items::kPageBrambles, ov_rules::items::kPageLightning, ov_rules::items::kBook4,
     ov_rules::items::kScrollRevive},
}};

// The kinds tried in turn; the first four are shuffled per board and day.
constexpr std::array<NoticeKind, 8> kNoticeKindOrder = {NoticeKind::Camp,  NoticeKind::Landmark, NoticeKind::Letter,
                                                        NoticeKind::Goods, NoticeKind::Camp,     NoticeKind::Letter,
                                                        NoticeKind::Goods, NoticeKind::Landmark};

// Coordinates are divided by 1000: offsets of 3000 and 4000 give 5.0.
double notices_notice_km(double ax, double az, double bx, double bz) {
  const double dx = ax - bx;
  const double dz = az - bz;
  return std::sqrt(dx * dx + dz * dz) / 1000.0;
}

// Camp 12 becomes "c12". The letter marks the number as a camp's in the set that the other kinds
// also put their keys into.
std::string camp_key(std::uint64_t camp) {
  std::string key = "c";
  key += std::to_string(camp);
  return key;
}

// Writes a notice's target, level, bounty flag and item.
void notices_set_target(Notice& n, double x, double z, std::uint32_t level, std::uint8_t bounty, ItemKind item) {
  n.x = x;
  n.z = z;
  n.level = level;
  n.bounty = bounty;
  n.item = item;
}

// 12.34 becomes 123.4, then 123, then 12.3.
double notices_to_tenth(double v) { return ov_base::round_half_up(v * 10.0) / 10.0; }

// One board's notice making: the inputs, the stream and the keys used so far.
class NoticeMaker {
 public:
  // The realm is dereferenced while the members are initialised, so the caller must already have
  // checked that there is one.
  NoticeMaker(const PostingsContext& context, std::uint64_t camp_limit, std::uint32_t place, std::uint32_t day)
      : context_(context),
        realm_(*context.data.realm),
        camp_limit_(camp_limit),
        place_(place),
        day_(day),
        stream_(day, place, context.seed) {
    if (place >= realm_.places.size()) ov_base::fatal("notices asked for a place that is not in the realm");
    centre_ = realm_.places[place].centre;
  }

  std::vector<Notice> make() {
    const double lo = notices_min(context_.tuning);
    const double hi = notices_max(context_.tuning);
    // Both ends of the range can come up: with lo 3 and hi 6, a draw of 0.5 gives floor(4 × 0.5) =
    // 2 and a target of 5.
    const double spread = std::floor((hi - lo + 1.0) * stream_.draw());
    const std::int64_t target = static_cast<std::int64_t>(lo) + ov_base::saturating_cast<std::int32_t>(spread);

    std::array<NoticeKind, 8> order = kNoticeKindOrder;
    // A Fisher-Yates shuffle of the first four entries, using three draws. The last four keep
    // their places and give each kind a second try. `pick` has a value here because n is never
    // below 2.
    for (std::size_t n = 4; n >= 2; --n) {
      const std::size_t j = *stream_.pick(n);
      std::swap(order[n - 1], order[j]);
    }

    for (const NoticeKind kind : order) {
      // The target is an upper bound: when too many kinds find nothing, the board shows fewer.
      if (static_cast<std::int64_t>(notices_.size()) >= target) break;
      // Every field is written before the notice is kept, so no optional is ever copied half made.
      Notice made{.camp = std::nullopt, .recipient = std::nullopt, .count = std::nullopt, .taken = std::nullopt};
      bool kept = false;
      switch (kind) {
        case NoticeKind::Camp:
          kept = camp(made);
          break;
        case NoticeKind::Landmark:
          kept = landmark(made);
          break;
        case NoticeKind::Letter:
          kept = letter(made);
          break;
        case NoticeKind::Goods:
          kept = goods(made);
          break;
      }
      // A kind that fails leaves no notice, but its draws are spent and a key it marked stays
      // used.
      if (!kept) continue;
      // Day, place and position each have their own range: 8 positions per place, and 512 × 8 =
      // 4096 per day. Day 3, place 2, second notice gives 12288 + 16 + 1 = 12305. The position
      // stays below 8 because `order` has eight entries; a longer order would run into the next
      // place's ids.
      made.id = (day_ % 2000) * 4096 + (place_ % 512) * 8 + static_cast<std::uint32_t>(notices_.size());
      made.place = place_;
      made.day = day_;
      made.kind = static_cast<std::uint8_t>(kind);
      notices_.push_back(made);
    }
    // Moves the list out of the maker, so `make` is meant for one call per object.
    return std::move(notices_);
  }

 private:
  // Distance, level and a base are summed before the factor applies. With 2 km at 10, level 5 at
  // 4, a base of 10 and a factor of 1.5, the pay is (20 + 20 + 10) × 1.5 = 75.
  std::uint32_t pay_for(double x, double z, std::uint32_t level, double factor) const {
    const double km = notices_notice_km(centre_.x, centre_.z, x, z);
    return notice_pay(
        (km * pay_per_km(context_.tuning) + level * pay_per_level(context_.tuning) + pay_base(context_.tuning)) *
        factor);
  }

  std::uint8_t reward(std::uint32_t level) {
    // The chance is drawn every time, the item only when the chance comes up, so a reward uses one
    // draw or two.
    if (!(stream_.draw() < reward_chance(context_.tuning))) return ov_rules::items::kNoItem;
    const std::size_t band = level < 6 ? 0 : level <= 12 ? 1 : 2;
    return kNoticeRewards[band][*stream_.pick(4)];
  }

  bool camp(Notice& n) {
    const auto& camps = context_.camps.camps;
    // The limit may be larger than the present list, so it is cut to the list's size before it
    // bounds the loop.
    const std::uint64_t limit = std::min<std::uint64_t>(camp_limit_, camps.size());
    std::vector<std::uint32_t> candidates;
    for (std::uint64_t i = 0; i < limit; ++i) {
      const foes::camps::Camp& c = camps[i];
      if (c.remaining == 0) continue;
      if (used_.contains(camp_key(i))) continue;
      const double dx = c.x - centre_.x;
      const double dz = c.z - centre_.z;
      // Compares squares to avoid a root; a camp at exactly 3500 is already too far.
      if (!(dx * dx + dz * dz < 3500.0 * 3500.0)) continue;
      candidates.push_back(static_cast<std::uint32_t>(i));
    }
    // Drawn even when no camp qualifies, so an empty list still uses up one number.
    const std::optional<std::size_t> pick = stream_.pick(candidates.size());
    if (!pick) return false;
    const std::uint32_t index = candidates[*pick];
    // Marked at once, so the second camp entry in the order has to find another camp.
    used_.insert(camp_key(index));
    const foes::camps::Camp& c = camps[index];
    n.camp = index;
    notices_set_target(n, c.x, c.z, c.level, 1, ov_rules::items::kNoItem);
    n.pay = pay_for(c.x, c.z, c.level, camp_pay_factor(context_.tuning, c.band));
    n.reward = reward(n.level);
    return true;
  }

  bool landmark(Notice& n) {
    std::vector<std::uint32_t> candidates;
    LandmarkTargets walk(realm_, place_);
    while (const std::optional<std::uint32_t> site = walk.next(used_)) candidates.push_back(*site);
    const std::optional<std::size_t> pick = stream_.pick(candidates.size());
    if (!pick) return false;
    const ov_realm::RealmSite& site = realm_.sites[candidates[*pick]];
    used_.insert(landmark_key(realm_, site));
    // The target lies 9 units from the site in a drawn direction, rounded to tenths. The level and
    // the pay below use the rounded point, the same one the notice stores.
    const double angle = ov_base::kTwoPi * stream_.draw();
    const double x = notices_to_tenth(site.x + 9.0 * ov_base::cos(angle));
    const double z = notices_to_tenth(site.z + 9.0 * ov_base::sin(angle));
    // Land below level 3 counts as 3 before the 2 is added, so the beast is at least level 5: land
    // of level 1 gives 5, land of level 10 gives 12.
    const std::uint32_t level = std::max<std::uint32_t>(ov_realm::level_at(realm_, x, z), 3) + 2;
    notices_set_target(n, x, z, level, 1, ov_rules::items::kNoItem);
    n.pay = pay_for(x, z, level, beast_pay_factor(context_.tuning));
    n.reward = reward(level);
    return true;
  }

  // The grown-ups of a place, men and women, in realm order.
  std::vector<std::uint32_t> adults_of(std::uint32_t place) const {
    std::vector<std::uint32_t> adults;
    // A place beyond the table of persons has no adults, which callers handle as an empty list.
    if (place >= realm_.places_persons.size()) return adults;
    for (const std::uint32_t p : realm_.places_persons[place]) {
      if (p < realm_.persons.size() && ov_rules::people::fields::grown_up(realm_.persons[p])) adults.push_back(p);
    }
    return adults;
  }

  bool letter(Notice& n) {
    std::vector<std::uint32_t> candidates;
    LetterTargets walk(realm_, place_);
    while (const std::optional<std::uint32_t> p = walk.next(used_)) candidates.push_back(*p);
    const std::optional<std::size_t> pick = stream_.pick(candidates.size());
    if (!pick) return false;
    const std::uint32_t dest = candidates[*pick];
    // Marked before the search for a recipient, so a place without adults is not tried again by
    // the board's second letter.
    used_.insert(place_key(dest));
    const std::vector<std::uint32_t> adults = adults_of(dest);
    if (adults.empty()) return false;
    const std::uint32_t recipient = adults[*stream_.pick(adults.size())];
    const ov_realm::Point at = realm_.places[dest].centre;
    // Takes the higher of the levels at the destination and halfway there, so a quiet town beyond
    // dangerous land still pays for the danger on the way.
    const std::uint32_t level =
        std::max(ov_realm::level_at(realm_, at.x, at.z),
                 ov_realm::level_at(realm_, (centre_.x + at.x) / 2.0, (centre_.z + at.z) / 2.0));
    n.recipient = recipient;
    n.count = 1u;
    notices_set_target(n, at.x, at.z, level, 0, ov_rules::items::kLetter);
    n.pay = pay_for(at.x, at.z, level, letter_pay_factor(context_.tuning));
    n.reward = reward(level);
    return true;
  }

  // Returns a reference, so the empty set is static and outlives the call. Places beyond the stock
  // table get that set.
  const std::set<ItemKind>& goods_of(std::uint32_t place) const {
    static const std::set<ItemKind> kNone;
    return place < context_.data.stocked.size() ? context_.data.stocked[place] : kNone;
  }

  bool goods(Notice& n) {
    std::vector<ItemKind> candidates;
    GoodsTargets walk(goods_of(place_));
    // `kNoItem` marks the end of the walk and is never a candidate.
    for (ItemKind k = walk.next(used_); k != ov_rules::items::kNoItem; k = walk.next(used_)) candidates.push_back(k);
    const std::optional<std::size_t> pick = stream_.pick(candidates.size());
    if (!pick) return false;
    const ItemKind kind = candidates[*pick];
    used_.insert(goods_key(kind));
    std::optional<std::uint32_t> source;
    double best = 0.0;
    // Finds the nearest other place that stocks the item. The strict comparison keeps the lower
    // index when two are equally far.
    for (std::uint32_t i = 0; i < realm_.places.size(); ++i) {
      if (i == place_ || !goods_of(i).contains(kind)) continue;
      const ov_realm::Point c = realm_.places[i].centre;
      const double d = notices_notice_km(c.x, c.z, centre_.x, centre_.z);
      if (!source || d < best) {
        source = i;
        best = d;
      }
    }
    // Without another place to fetch from there is no notice, though the item's key stays used.
    if (!source) return false;
    const std::vector<std::uint32_t> adults = adults_of(place_);
    std::optional<std::uint32_t> recipient;
    // The recipient lives at the board's own place. Unlike a letter, a goods notice is kept
    // without one when the place has no adults.
    if (const std::optional<std::size_t> who = stream_.pick(adults.size())) recipient = adults[*who];
    // `pick(6)` gives 0 to 5, so the count runs from 3 to 8.
    const auto count = static_cast<std::uint32_t>(3 + *stream_.pick(6));
    const ov_realm::Point at = realm_.places[*source].centre;
    const std::uint32_t level = ov_realm::level_at(realm_, at.x, at.z);
    // Pays 1.8 times the goods' value plus half the distance rate, without the level or base of
    // `pay_for`. Four items worth 10 each from 2 km away at a rate of 10 give 72 + 10 = 82.
    const double value = count * static_cast<double>(ov_rules::items::item_def(kind).value) * 1.8 +
                         best * pay_per_km(context_.tuning) * 0.5;
    n.recipient = recipient;
    n.count = count;
    notices_set_target(n, at.x, at.z, level, 0, kind);
    n.pay = notice_pay(value);
    n.reward = reward(level);
    return true;
  }

  // The context and the realm are held by reference, so both must outlive the maker.
  const PostingsContext& context_;
  const ov_realm::Realm& realm_;
  std::uint64_t camp_limit_;
  std::uint32_t place_;
  std::uint32_t day_;
  NoticeStream stream_;
  ov_realm::Point centre_{};
  // Shared by all kinds for the whole run and empty at the start of each board.
  UsedKeys used_{};
  std::vector<Notice> notices_{};
};

}  // namespace

std::vector<Notice> make_notices(const PostingsContext& context, std::uint64_t camp_limit, std::uint32_t place,
                                 std::uint32_t day) {
  // Has to come before the maker is built, whose constructor reads through this pointer.
  if (!context.data.realm) ov_base::fatal("notices asked for without a realm");
  return NoticeMaker(context, camp_limit, place, day).make();
}

// A stored limit of 0 is kept and allows no camps; the full count stands in just when no limit is
// stored.
std::uint64_t notice_camp_limit(const Postings& postings, const foes::camps::Camps& camps) {
  return postings.camp_limit.value_or(camps.camps.size());
}

// Rounds first and then applies the minimum of 5: 7.5 pays 8, while 4.4 rounds to 4 and pays 5.
std::uint32_t notice_pay(double value) {
  const auto pay = ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(value));
  return std::max<std::uint32_t>(pay, 5);
}

}  // namespace ov_sim::systems::postings
