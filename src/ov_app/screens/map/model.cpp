/*
 * Turns a plain reading of the realm and the player's records into what the map shows.
 * `build_places` runs first and gives one place per site, in site order; `build_model` then takes
 * those places with the `MapWorld` and works out what is found, heard of, labelled and listed.
 * Rumours name sites by index, so both steps must work from the same sites and waystones in the
 * same order. The found flags and current waystone of the finished model have the form
 * `waystone_hint` takes for its text and its answer on travel. No state is kept between calls.
 */
#include "ov_app/screens/map/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::ui::screens::map::model {

namespace {

// Leaves out the square root, which is enough to compare distances; a limit compared with the
// result must be squared as well.
double squared(double dx, double dz) { return dx * dx + dz * dz; }

bool in_list(std::span<const std::uint32_t> list, std::uint32_t value) {
  return std::ranges::find(list, value) != list.end();
}

// The median of the levels at a point and on two rings of eight points 350 m and 700 m around it.
std::uint32_t median_level(const std::function<std::uint32_t(double, double)>& level_at, double x, double z) {
  // Index 0 is the point itself, 1 to 8 the inner ring and 9 to 16 the outer one.
  std::array<std::uint32_t, 17> levels{};
  levels[0] = level_at(x, z);
  for (int k = 0; k < 8; ++k) {
    const double angle = k * std::numbers::pi / 4;
    levels[1 + k] = level_at(x + 350 * std::cos(angle), z + 350 * std::sin(angle));
    levels[9 + k] = level_at(x + 700 * std::cos(angle), z + 700 * std::sin(angle));
  }
  // Puts the ninth smallest of the 17 at index 8 without sorting the rest. With eleven levels of 6
  // and six of 13 the result is 6, so a few high samples at the edge do not raise the danger of
  // the whole locality.
  std::ranges::nth_element(levels, levels.begin() + 8);
  return levels[8];
}

}  // namespace

// The tests run from the highest level down, so each one needs just its lower bound: 21 is deadly,
// 20 perilous, 12 wild and 5 calm.
Danger danger_of(std::uint32_t level) {
  if (level > 20) return Danger::Deadly;
  if (level > 12) return Danger::Perilous;
  if (level >= 6) return Danger::Wild;
  return Danger::Calm;
}

std::string_view danger_word(Danger danger) {
  switch (danger) {
    case Danger::Calm: return "calm";
    case Danger::Wild: return "wild";
    case Danger::Perilous: return "perilous";
    case Danger::Deadly: return "deadly";
  }
  // Reached just for a value outside the four enumerators, since each case above returns.
  return "calm";
}

std::array<std::uint8_t, 4> danger_colour(Danger danger) {
  switch (danger) {
    case Danger::Calm: return {207, 224, 176, 255};
    case Danger::Wild: return {255, 216, 74, 255};
    case Danger::Perilous: return {255, 160, 96, 255};
    case Danger::Deadly: return {255, 90, 72, 255};
  }
  return {207, 224, 176, 255};
}

std::string_view kind_phrase(std::string_view kind) {
  struct Phrase {
    std::string_view kind, phrase;
  };
  // Shorter than the list in `known_kind`: kinds such as "mill" or "waystone" have no phrase here
  // and read "a place".
  static constexpr std::array<Phrase, 11> kPhrases = {{{"camp", "a camp"},
                                                       {"cave", "a cave"},
                                                       {"ruin", "a ruin"},
                                                       {"town", "a town"},
                                                       {"city", "a city"},
                                                       {"fort", "a fort"},
                                                       {"arch", "an arch"},
                                                       {"landmark", "a sight"},
                                                       {"hamlet", "a hamlet"},
                                                       {"village", "a village"},
                                                       {"falls", "falls"}}};
  for (const Phrase& p : kPhrases) {
    if (p.kind == kind) return p.phrase;
  }
  return "a place";
}

// A bounty is called that whatever its type, and a finished posting names the paying place even if
// it still has days left. With neither state to show, the separator is dropped too, as in "letter,
// Lv 2".
std::string work_line(const PostingView& posting) {
  const std::string_view kind = posting.bounty ? "bounty" : posting.type == kLetterType ? "letter" : "goods";
  std::string state;
  if (posting.stage == kDoneStage) {
    state = fmt::format("done: paid in {}", posting.paying_place);
  } else if (posting.days_left) {
    const std::uint32_t days = *posting.days_left;
    // Zero days left means that the posting still runs today, hence "last day".
    state = days == 0 ? "last day" : days == 1 ? "1 day left" : fmt::format("{} days left", days);
  }
  if (state.empty()) return fmt::format("{}, Lv {}", kind, posting.level);
  return fmt::format("{}, Lv {} · {}", kind, posting.level, state);
}

std::string_view known_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 19> kKinds = {
      "shrine", "village", "cave", "arch", "landmark", "camp", "city", "town", "hamlet", "fort",
      "ruin",   "falls",   "pass", "bridge", "ford",   "ferry", "mill", "quarry", "waystone"};
  for (const std::string_view known : kKinds) {
    // Returns the view of the table's own literal and not the argument, so the result stays valid
    // after the caller's string is gone.
    if (known == kind) return known;
  }
  return {};
}

// Keeps one place per site in the same order, so that a site's index is also its place's index.
// `build_model` relies on this when it reads the rumoured sites.
std::vector<math::MapPlace> build_places(std::span<const Site> sites, std::span<const NamedPoint> waystones) {
  std::vector<math::MapPlace> places;
  places.reserve(sites.size());
  for (const Site& site : sites) {
    math::MapPlace place{site.name, site.description, std::string(known_kind(site.kind)), site.x, site.z,
                         std::nullopt, site.tier, false};
    // With no waystones the link stays empty, and `waystones[0]` is not read.
    if (site.kind == "waystone" && !waystones.empty()) {
      std::uint32_t best = 0;
      double best_d = squared(waystones[0].x - site.x, waystones[0].z - site.z);
      for (std::uint32_t w = 1; w < waystones.size(); ++w) {
        const double d = squared(waystones[w].x - site.x, waystones[w].z - site.z);
        // The strict comparison keeps the first of equally near waystones.
        if (d < best_d) {
          best = w;
          best_d = d;
        }
      }
      place.waystone = best;
    }
    // The new place is added after this loop, or it would match itself. The rule applies to a site
    // of any kind, and the earlier place may be a namesake too. A distance of exactly 400 does not
    // count.
    for (const math::MapPlace& earlier : places) {
      if (earlier.name == place.name && std::abs(earlier.x - place.x) + std::abs(earlier.z - place.z) < 400) {
        place.namesake = true;
        break;
      }
    }
    places.push_back(std::move(place));
  }
  return places;
}

bool ExploredBits::revealed(double x, double z) const {
  // Written as a negation so that a cell size that is not a number is refused along with zero and
  // negative ones.
  if (side == 0 || !(cell > 0)) return false;
  // Rounding down puts a point just before the origin in column -1, where a plain cast would pull
  // it into column 0.
  const double column = std::floor((x - origin) / cell);
  const double row = std::floor((z - origin) / cell);
  const auto n = static_cast<double>(side);
  // Must come before the casts below, because converting a negative or too large double to an
  // unsigned integer is undefined. A coordinate that is not a number fails these comparisons as
  // well.
  if (!(column >= 0 && column < n && row >= 0 && row < n)) return false;
  // Cells are numbered row by row, lowest bit first. With a side of 4, column 1 of row 2 is bit 9,
  // which is bit 1 of byte 1.
  const std::uint64_t bit = static_cast<std::uint64_t>(row) * side + static_cast<std::uint64_t>(column);
  const std::uint64_t byte = bit / 8;
  // The length check makes cells beyond the end of a short record count as unexplored.
  return byte < bits.size() && ((bits[byte] >> (bit % 8)) & 1u) != 0;
}

// The order of the steps matters: the found flags must be complete before the rumours are filtered
// and the player's waystone is looked for, and the rumours before the "Heard of" list is made.
MapModel build_model(const std::vector<math::MapPlace>& places, const MapWorld& world) {
  MapModel model;
  model.place_found.reserve(places.size());
  std::size_t found_places = 0;
  for (const math::MapPlace& place : places) {
    // A shrine counts from the start, and a found waystone makes its place count even on
    // unexplored ground.
    const bool discovered = place.kind == "shrine" || world.explored.revealed(place.x, place.z) ||
                            (place.waystone && in_list(world.found_waystones, *place.waystone));
    model.place_found.push_back(discovered ? 1 : 0);
    found_places += discovered ? 1 : 0;
  }
  model.found.resize(world.waystones.size(), 0);
  for (std::uint32_t w = 0; w < world.waystones.size(); ++w) {
    model.found[w] = in_list(world.found_waystones, w) ? 1 : 0;
  }
  for (const std::uint32_t site : world.rumoured_sites) {
    // The range check comes first, so an index without a place is dropped before `place_found` is
    // read.
    if (site < places.size() && model.place_found[site] != 1) model.rumoured.push_back(site);
  }
  model.postings = world.postings;

  if (world.player) {
    const auto [px, pz] = *world.player;
    // The square of 8, so the player must be within 8 m of a found waystone. The limit itself
    // counts, and of equally near ones the last is taken, unlike the link made in `build_places`.
    double best = 64;
    for (std::uint32_t w = 0; w < world.waystones.size(); ++w) {
      if (model.found[w] != 1) continue;
      const double d = squared(world.waystones[w].x - px, world.waystones[w].z - pz);
      if (d <= best) {
        best = d;
        model.here_waystone = w;
      }
    }
  }

  for (const NamedPoint& locale : world.locales) {
    if (world.explored.side == 0 || !world.explored.revealed(locale.x, locale.z)) continue;
    math::MapLabel label{locale.name, locale.x, locale.z, false, 0};
    if (world.level_at) {
      label.has_danger = true;
      label.danger = static_cast<std::uint8_t>(danger_of(median_level(world.level_at, locale.x, locale.z)));
    }
    model.spot_labels.push_back(std::move(label));
  }
  for (const Area& area : world.areas) {
    if (area.name.empty() || area.outline.empty()) continue;
    // The label goes to the mean of the outline's points, so (100, 0) and (200, 100) give (150,
    // 50). Skipping empty outlines above keeps the division from being by zero.
    double x = 0, z = 0;
    for (const auto& [ax, az] : area.outline) {
      x += ax;
      z += az;
    }
    x /= static_cast<double>(area.outline.size());
    z /= static_cast<double>(area.outline.size());
    if (world.explored.revealed(x, z)) model.spot_labels.push_back({area.name, x, z, false, 0});
  }

  if (world.player) {
    const auto [px, pz] = *world.player;
    const NamedPoint* nearest = nullptr;
    double best = 0;
    // The nearest locality is named whether or not its ground is explored, unlike the labels
    // above.
    for (const NamedPoint& locale : world.locales) {
      const double d = squared(locale.x - px, locale.z - pz);
      if (nearest == nullptr || d < best) {
        nearest = &locale;
        best = d;
      }
    }
    if (nearest != nullptr) model.status_line += nearest->name;
    if (world.level_at) {
      // The level at the player's own position, not the median that the labels use.
      const std::uint32_t level = world.level_at(px, pz);
      model.status_line += fmt::format(" · {} ({})", danger_word(danger_of(level)), level);
    }
    model.status_line += " · ";
  }
  model.status_line += fmt::format("{} of {} places found", found_places, places.size());

  // Walks the rumours backwards to put the newest first and stops at six. The indices were checked
  // when `rumoured` was filled.
  for (auto it = model.rumoured.rbegin(); it != model.rumoured.rend() && model.heard_entries.size() < 6; ++it) {
    const math::MapPlace& place = places[*it];
    model.heard_entries.push_back({place.name, std::string(kind_phrase(place.kind))});
  }
  for (const PostingView& posting : model.postings) model.work_entries.push_back({posting.title, work_line(posting)});
  return model;
}

// Travel is possible in a single case: the selected waystone is found and the player stands at a
// different one. Without a selection the hint speaks of the waystone the player is at, or stays
// empty.
Hint waystone_hint(std::optional<std::uint32_t> selected, std::optional<std::uint32_t> here,
                   std::span<const std::uint8_t> found, std::span<const NamedPoint> waystones) {
  auto name_of = [&](std::uint32_t w) { return w < waystones.size() ? waystones[w].name : std::string(); };
  Hint hint;
  if (selected) {
    const std::string s = name_of(*selected);
    // A selection beyond the list counts as not found, and this test keeps it from being read.
    if (*selected >= found.size() || found[*selected] == 0) {
      hint.text = fmt::format("{}: a waystone not yet found (go to it first)", s);
    } else if (!here) {
      hint.text = fmt::format("{}: travel from any waystone you’ve found", s);
    } else if (*here == *selected) {
      hint.text = fmt::format("You’re at {}’s waystone", s);
    } else {
      hint.text = fmt::format("From {} to {}", name_of(*here), s);
      hint.can_travel = true;
    }
    return hint;
  }
  if (!here) return hint;
  const auto total = std::ranges::count_if(found, [](std::uint8_t b) { return b != 0; });
  // The count includes the waystone the player stands at when that is found, so more than one
  // means there is another to travel to.
  hint.text = total > 1 ? fmt::format("At {}’s waystone: pick a found waystone to travel to", name_of(*here))
                        : fmt::format("At {}’s waystone: find others to travel between them", name_of(*here));
  return hint;
}

}  // namespace ov_app::ui::screens::map::model
