/*
 * Turns a notice into English words and into the line a board shows for it. One builder makes
 * title and body for both text functions, so a title is the same whether or not a body is wanted;
 * for a landmark it asks `beast_kind` what is out there. `board_entry` takes those words, then
 * adds the numbers and the vague spot. Names, spots and the beasts of wild regions are drawn from
 * a hash of the notice id, each under its own salt, so a notice reads the same at every look while
 * the realm and the notice stay unchanged.
 */
#include "ov_sim/systems/postings/wording.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/talk/way.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/postings/notices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace ov_sim::systems::postings {
namespace {

using ov_rules::talk::way::Point;

// The name lists are indexed by a hash modulo a literal length further down (14, 10, 8 and 6). A
// change of length must change that literal too, and a new order renames notices that are already
// posted.
constexpr std::array<std::string_view, 14> kDeadNames = {"Asvald",   "Grimkell",  "Hallbjorn", "Ketil", "Ulfhild",
                                                         "Thorgaut", "Ragnhild",  "Sigvat",    "Bolli", "Hrafn",
                                                         "Ingjald",  "Thorstein", "Gunnvor",   "Eyvind"};
constexpr std::array<std::string_view, 10> kDeadEpithets = {
    "the Hollow", "Ironhand", "the Barrow-born", "Greycloak",    "the Unburied",
    "Bone-crown", "the Grim", "Rust-blade",      "the Restless", "Old Ashes"};
constexpr std::array<std::string_view, 8> kWolfNames = {"Greyfang", "Old Scar",   "Blackcoat", "the White Bitch",
                                                        "Redjaw",   "Ragged Ear", "Long Howl", "Frostback"};
constexpr std::array<std::string_view, 6> kBearNames = {"Old Shaggy",   "the Grey Hump", "Bone-breaker",
                                                        "Mother Bruin", "Torn Ear",      "the Lame One"};
// Region words, matched exactly, where a site that is no cave, ruin or camp may still hold a wolf.
constexpr std::array<std::string_view, 7> kWildRegions = {"dark",   "moor",   "rock",    "pines",
                                                          "forest", "autumn", "urskogen"};

// Left squared because callers only compare distances. Their limits are squares too, such as 22500
// for 150 m.
double wording_distance_sq(double ax, double az, double bx, double bz) {
  const double dx = ax - bx;
  const double dz = az - bz;
  return dx * dx + dz * dz;
}

// The word at a text index, with whether the index lies in the texts.
std::optional<std::string_view> wording_word(const ov_realm::Realm& realm, std::uint32_t index) {
  // No value never equals a wanted word such as "camp", so a site whose kind index is past the
  // texts simply fails that test.
  if (index >= realm.strings.size()) return std::nullopt;
  return realm.text(index);
}

// The site nearest to (x, z) among those `keep` accepts, within `limit_sq` when given (strictly below it);
// the earlier site on ties.
template <class Keep>
std::optional<std::size_t> wording_nearest_site(const ov_realm::Realm& realm, double x, double z,
                                                std::optional<double> limit_sq, Keep keep) {
  std::optional<std::size_t> best;
  double best_d = 0.0;
  for (std::size_t i = 0; i < realm.sites.size(); ++i) {
    const ov_realm::RealmSite& site = realm.sites[i];
    if (!keep(site)) continue;
    const double d = wording_distance_sq(site.x, site.z, x, z);
    // The negated less-than drops a distance exactly on the limit, and a NaN distance as well.
    if (limit_sq && !(d < *limit_sq)) continue;
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Serves the notice's own place, a recipient's home and `place_name` alike, so all three stop the
// program on a bad index before the list is read.
const ov_realm::RealmPlace& wording_board_place(const ov_realm::Realm& realm, std::uint32_t place) {
  if (place >= realm.places.size()) ov_base::fatal("a notice names a board place that is not in the realm");
  return realm.places[place];
}

// Where the board of a place stands: of its boards the one nearest the place's centre (the earlier on ties),
// else the centre.
Point wording_board_point(const trade::sites::TradeTables& data, std::uint32_t place, Point centre) {
  std::optional<Point> best;
  double best_d = 0.0;
  for (const trade::sites::Board& board : data.boards) {
    if (board.place != place) continue;
    const double d = wording_distance_sq(board.x, board.z, centre.x, centre.z);
    if (!best || d < best_d) {
      best = Point{board.x, board.z};
      best_d = d;
    }
  }
  return best.value_or(centre);
}

// Radius in metres of the circle a target is drawn in. The camp and landmark values stand again as
// literals where the bodies are worded; if the two differ, the words lead to another spot than the
// one `board_entry` gives.
double wording_spot_radius(std::uint8_t kind) {
  switch (static_cast<NoticeKind>(kind)) {
    case NoticeKind::Camp:
      return 160.0;
    case NoticeKind::Landmark:
      return 220.0;
    default:
      return 120.0;
  }
}

// The vague spot drawn for a notice's target: moved by up to half the radius in a direction fixed by the id.
Point wording_shown_spot(const Notice& notice, double radius) {
  const std::uint32_t m = notice_mix(notice_id_hash(notice.id) ^ 0x358937F6u);
  // Steps of a tenth of a degree: a remainder of 900 is a quarter turn.
  const double angle = static_cast<double>(m % 3600) / 3600.0 * ov_base::kTwoPi;
  // The share runs from 0.00 to 0.99, so the offset stays below half the radius: at most 0.99 *
  // 160 * 0.5 = 79.2 m for a camp. It is read from bit 12 upwards, so that it does not simply
  // follow the angle.
  const double offset = static_cast<double>((m >> 12) % 100) / 100.0 * radius * 0.5;
  // Rounding to whole metres comes last and can add up to about 0.71 m to the offset.
  return Point{ov_base::round_half_up(notice.x + ov_base::cos(angle) * offset),
               ov_base::round_half_up(notice.z + ov_base::sin(angle) * offset)};
}

const ov_realm::RealmPerson& wording_recipient_of(const ov_realm::Realm& realm, std::uint32_t person) {
  if (person >= realm.persons.size()) ov_base::fatal("a notice names a person who is not in the realm");
  return realm.persons[person];
}

// A role index past the texts and an empty role word both give an empty string, so callers need
// only test for empty.
std::string wording_role_of(const ov_realm::Realm& realm, const ov_realm::RealmPerson& person) {
  const std::optional<std::string_view> role = wording_word(realm, person.role);
  return role ? std::string(*role) : std::string();
}

std::string wording_lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII capitals change. The bytes of multi-byte UTF-8 characters lie outside this range
    // and pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The notice's words; the body only when `with_body`.
NoticeText wording_word_notice(const trade::sites::TradeTables& data, const Notice& notice, bool with_body) {
  if (!data.realm) ov_base::fatal("notice words asked for without a realm");
  const ov_realm::Realm& realm = *data.realm;
  const ov_realm::RealmPlace& place = wording_board_place(realm, notice.place);
  const std::string town(realm.text(place.name));
  const Point centre{place.centre.x, place.centre.z};
  NoticeText out;
  // A lambda, so the boards are searched only when a body is wanted. Bodies measure from the
  // board, while the compass word in a camp title is taken from the town's centre.
  auto from_board = [&] { return wording_board_point(data, notice.place, centre); };
  switch (static_cast<NoticeKind>(notice.kind)) {
    case NoticeKind::Camp: {
      // Only a camp nearer than 150 m lends its name. One offset by 100 m on both axes has a
      // square of 20000, below 22500, and is named; one at exactly 150 m is not.
      const std::optional<std::size_t> camp = wording_nearest_site(
          realm, notice.x, notice.z, 22500.0,
          [&](const auto& s) { return wording_word(realm, s.kind) == std::optional<std::string_view>("camp"); });
      if (camp) {
        out.title = fmt::format("The dead at {} trouble {}", realm.text(realm.sites[*camp].name), town);
      } else {
        // Points to the real target, whereas the body below points to the shifted spot.
        out.title = fmt::format("The dead camped {} of {}",
                                ov_rules::talk::way::compass_word(notice.x - centre.x, notice.z - centre.z), town);
      }
      if (with_body) {
        const std::string way = ov_rules::talk::way::distance_words(from_board(), wording_shown_spot(notice, 160.0));
        out.body = fmt::format("Clear the camp {}. The watch of {} pays.", way, town);
      }
      break;
    }
    case NoticeKind::Landmark: {
      // There is no limit here: the nearest site gives its name however far off it is, although
      // `beast_kind` looks only within 40 m. "the wild" is left for a realm without sites.
      const std::optional<std::size_t> site =
          wording_nearest_site(realm, notice.x, notice.z, std::nullopt, [](const auto&) { return true; });
      const std::string where = site ? std::string(realm.text(realm.sites[*site].name)) : std::string("the wild");
      // One hash serves all the lists. The dead draw their epithet from the bits above the lowest
      // eight, so name and epithet vary apart: h = 1000 gives 1000 % 14 = 6, "Ragnhild", and (1000
      // >> 8) % 10 = 3, "Greycloak".
      const std::uint32_t h = notice_mix(notice_id_hash(notice.id) ^ 0xAE45136Bu);
      switch (beast_kind(realm, notice)) {
        case kBeastBear:
          out.title = fmt::format("A great bear, {}, dens at {}", kBearNames[h % 6], where);
          break;
        case kBeastWolf:
          out.title = fmt::format("A great wolf, {}, takes sheep by {}", kWolfNames[h % 8], where);
          break;
        default:
          out.title = fmt::format("{} {} haunts {}", kDeadNames[h % 14], kDeadEpithets[(h >> 8) % 10], where);
          break;
      }
      if (with_body) {
        const std::string way = ov_rules::talk::way::distance_words(from_board(), wording_shown_spot(notice, 220.0));
        out.body = fmt::format("Seen {}. Put it down; the watch of {} pays.", way, town);
      }
      break;
    }
    case NoticeKind::Letter: {
      if (notice.recipient) {
        const ov_realm::RealmPerson& person = wording_recipient_of(realm, *notice.recipient);
        const ov_realm::RealmPlace& home = wording_board_place(realm, person.place);
        const std::string role = wording_role_of(realm, person);
        // The trailing space belongs to this part, so a person without a role still gets just one
        // space before "at".
        const std::string role_part = role.empty() ? std::string() : fmt::format("the {} ", role);
        const std::string_view dest = realm.text(home.name);
        out.title = fmt::format("A letter to {} {}at {}", realm.text(person.name), role_part, dest);
        if (with_body) {
          // The way leads to the centre of the recipient's home; the notice's own coordinates play
          // no part in a letter's words.
          const std::string way =
              ov_rules::talk::way::distance_words(from_board(), Point{home.centre.x, home.centre.z});
          const std::string first = fmt::format("{} lies {}. ", dest, way);
          out.body = fmt::format("{}Give it into their hand, then come back to {} for the pay.", first, town);
        }
      } else {
        out.title = "A letter to someone at another town";
        if (with_body) out.body = fmt::format("Give it into their hand, then come back to {} for the pay.", town);
      }
      break;
    }
    case NoticeKind::Goods:
    // A kind value outside the enum is worded as goods too.
    default: {
      const std::string goods = notice.item == ov_rules::items::kNoItem
                                    ? std::string("goods")
                                    : wording_lower_case(ov_rules::items::item_def(notice.item).name);
      std::string who = town;
      if (notice.recipient) {
        const ov_realm::RealmPerson& person = wording_recipient_of(realm, *notice.recipient);
        const std::string role = wording_role_of(realm, person);
        who = role.empty() ? std::string(realm.text(person.name))
                           : fmt::format("{} the {}", realm.text(person.name), role);
      }
      out.title = fmt::format("{} \u00d7 {} for {}", notice.count.value_or(1), goods, who);
      if (with_body) {
        std::optional<std::size_t> seller;
        double best = 0.0;
        // The seller is the place whose centre is nearest the notice's target and less than 300 m
        // from it, the earlier one on ties. At 301 m the square is 90601, not below 90000, and no
        // seller is named.
        for (std::size_t i = 0; i < realm.places.size(); ++i) {
          const double d = wording_distance_sq(realm.places[i].centre.x, realm.places[i].centre.z, notice.x, notice.z);
          if (!(d < 90000.0)) continue;
          if (!seller || d < best) {
            seller = i;
            best = d;
          }
        }
        // Begins with a space because it is set right after a full stop; when empty, the
        // template's own space before "Bring" is enough.
        const std::string sells =
            seller ? fmt::format(" {} sells it.", realm.text(realm.places[*seller].name)) : std::string();
        out.body = fmt::format("Not to be had in {}.{} Bring them to this board.", town, sells);
      }
      break;
    }
  }
  return out;
}

}  // namespace

NoticeText notice_text(const trade::sites::TradeTables& data, const Notice& notice) {
  return wording_word_notice(data, notice, true);
}

std::string notice_title(const trade::sites::TradeTables& data, const Notice& notice) {
  return std::move(wording_word_notice(data, notice, false).title);
}

std::uint8_t beast_kind(const ov_realm::Realm& realm, const Notice& notice) {
  // Sites of every kind compete here, so a ruin 10 m away hides a cave 20 m away. The limit 1600
  // is 40 m squared, and a site at exactly 40 m is out.
  const std::optional<std::size_t> near =
      wording_nearest_site(realm, notice.x, notice.z, 1600.0, [](const auto&) { return true; });
  if (!near) return kBeastDead;
  const ov_realm::RealmSite& site = realm.sites[*near];
  const std::optional<std::string_view> kind = wording_word(realm, site.kind);
  // Mines and barrows hold the dead at any level. In other caves the level decides: 8 gives a
  // wolf, 9 a bear. No other branch gives a bear.
  if (kind == std::optional<std::string_view>("cave")) {
    const std::optional<std::string_view> sub = wording_word(realm, site.text_c);
    if (sub == std::optional<std::string_view>("mine") || sub == std::optional<std::string_view>("barrow")) {
      return kBeastDead;
    }
    return notice.level < 9 ? kBeastWolf : kBeastBear;
  }
  // Must come before the region test, or a ruin or camp in a forest could turn out to hold a wolf.
  if (kind == std::optional<std::string_view>("ruin") || kind == std::optional<std::string_view>("camp")) {
    return kBeastDead;
  }
  const std::optional<std::string_view> region = wording_word(realm, site.text_d);
  if (region && std::find(kWildRegions.begin(), kWildRegions.end(), *region) != kWildRegions.end()) {
    const std::uint32_t h = notice_mix(notice_id_hash(notice.id) ^ 0xAE2E2F46u);
    // Remainders 1 and 2 give a wolf and 0 the dead, so about two ids in three are wolves.
    return h % 3 != 0 ? kBeastWolf : kBeastDead;
  }
  return kBeastDead;
}

std::string place_name(const ov_realm::Realm& realm, std::uint32_t place) {
  return std::string(realm.text(wording_board_place(realm, place).name));
}

BoardEntry board_entry(const PostingsContext& context, const Notice& notice, std::uint8_t line_state,
                       std::span<const ov_rules::items::ItemStack> bag) {
  // Comes first because it stops the program when there is no realm; the lookup of the town below
  // dereferences the realm without a check.
  NoticeText text = notice_text(context.data, notice);
  BoardEntry entry;
  entry.title = std::move(text.title);
  entry.body = std::move(text.body);
  entry.town = place_name(*context.data.realm, notice.place);
  if (line_state == 1 && notice.taken) {
    // Reckoned in double, so a late day gives a negative number and not an unsigned wrap. Taken on
    // day 10 with 3 posting days, day 10 leaves 10 + 3 - 1 - 10 = 2, and day 40 gives -28, which
    // is raised to 0.
    const double left =
        static_cast<double>(*notice.taken) + posting_days(context.tuning) - 1.0 - static_cast<double>(context.day);
    entry.days_left = ov_base::saturating_cast<std::uint32_t>(std::max(left, 0.0));
  }
  // `need` and `have` are set together or not at all; other kinds, and goods without an item,
  // leave both unset.
  if (notice.kind == static_cast<std::uint8_t>(NoticeKind::Goods) && notice.item != ov_rules::items::kNoItem) {
    entry.need = notice.count.value_or(1);
    // Summed in 64 bits and then capped, so a huge total shows the 32-bit maximum and not a small
    // wrapped number.
    std::uint64_t have = 0;
    for (const ov_rules::items::ItemStack& stack : bag) {
      // An empty place can still carry a kind and a count, so emptiness is tested as well as the
      // kind.
      if (!stack.is_empty() && stack.kind == notice.item) have += stack.count;
    }
    entry.have = static_cast<std::uint32_t>(std::min<std::uint64_t>(have, std::numeric_limits<std::uint32_t>::max()));
  }
  const double radius = wording_spot_radius(notice.kind);
  const Point shown = wording_shown_spot(notice, radius);
  entry.shown_x = shown.x;
  entry.shown_z = shown.z;
  entry.radius = radius;
  entry.id = notice.id;
  entry.level = notice.level;
  entry.pay = notice.pay;
  entry.bounty = notice.bounty;
  entry.line_state = line_state;
  entry.kind = notice.kind;
  entry.availability = 255;
  entry.reward = notice.reward;
  // The kind decides, not the item: a letter that carries an item still gets 255.
  entry.goods = notice.kind == static_cast<std::uint8_t>(NoticeKind::Goods) ? notice.item : std::uint8_t{255};
  return entry;
}

}  // namespace ov_sim::systems::postings
