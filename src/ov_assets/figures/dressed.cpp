/*
 * Turns a look into a bit mask by way of names: a byte picks a variant name, the name is looked up
 * in the part table, and the index found becomes the bit. The main path resolves one variant per
 * region and then adds hands, face and bare skin; the knight path starts from the bare body and
 * adds hair and beard to it. The prop mask stands apart, since its bits count positions in the
 * folk table and must not be mixed with the dressed ones. Because names link the tables, a part
 * renamed in the header must be renamed here too.
 */
#include "ov_assets/figures/dressed.hpp"

#include "ov_base/fatal.hpp"

namespace ov_assets::figures::dressed {

namespace {

// Indexed by face code, so code 0 is the plain head and the order must stay.
constexpr std::array<std::string_view, 6> kFaces = {"skin-head", "face-1", "face-2", "face-3", "face-4", "face-5"};
// Knight hair and beard styles to dressed variants; empty names none.
constexpr std::array<std::string_view, 16> kKnightHair = {"",      "tousled",  "bowl", "fringe",  "bun",  "ponytail",
                                                          "braid", "pigtails", "bun",  "tousled", "long", "bob",
                                                          "swept", "shoulder", "tail", "swept"};
constexpr std::array<std::string_view, 12> kKnightBeard = {"",     "",     "moustache", "trimmed", "full", "trimmed",
                                                           "full", "full", "braided",   "trimmed", "full", "trimmed"};

// A name at or past the limit counts as missing, even though the table holds it: "face-2" is part
// 33, so a limit of 33 gives none.
std::optional<std::size_t> index_of(std::string_view name, std::size_t limit = kDressedParts.size()) {
  for (std::size_t i = 0; i < kDressedParts.size() && i < limit; ++i) {
    if (kDressedParts[i] == name) return i;
  }
  return std::nullopt;
}

std::string_view region_of(std::string_view part) { return part.substr(0, part.find('-')); }
std::string_view variant_of(std::string_view part) {
  const auto dash = part.find('-');
  return dash == std::string_view::npos ? std::string_view() : part.substr(dash + 1);
}

std::uint64_t bit(std::size_t index) { return std::uint64_t{1} << index; }

// An empty result means no hair; a style past the body's table gives that too. The garment matters
// for one case, a woman's style 3, which is "braid" with garment 3 and "long" with the others.
std::string_view hair_variant(std::uint8_t style, std::uint8_t garment, Body body) {
  switch (body) {
    case Body::Woman: {
      constexpr std::array<std::string_view, 6> kWoman = {"", "bob", "bowl", "long", "bun", "ponytail"};
      if (style == 3 && garment == 3) return "braid";
      return style < kWoman.size() ? kWoman[style] : "";
    }
    case Body::Child: {
      constexpr std::array<std::string_view, 6> kChild = {"", "tousled", "bob", "fringe", "pigtails", "pigtails"};
      return style < kChild.size() ? kChild[style] : "";
    }
    case Body::Man: {
      constexpr std::array<std::string_view, 6> kMan = {"", "swept", "bowl", "shoulder", "tail", "tail"};
      return style < kMan.size() ? kMan[style] : "";
    }
  }
  ov_base::fatal("unknown body {}", static_cast<int>(body));
}

// The part region-variant among the first `part_count`, else the region's first part there, else none.
std::optional<std::size_t> resolve(std::size_t region, std::string_view variant, std::uint32_t part_count) {
  // An empty variant is a choice of nothing and must not reach the fallback below, which would
  // give a bald figure the region's first hair part.
  if (variant.empty()) return std::nullopt;
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < kDressedParts.size() && i < part_count; ++i) {
    // Bare skin parts have the region "skin", which is not in kRegions, so they can never be
    // picked as a fallback.
    if (region_of(kDressedParts[i]) != kRegions[region]) continue;
    if (variant_of(kDressedParts[i]) == variant) return i;
    if (!first) first = i;
  }
  return first;
}

template <std::size_t N>
std::string_view entry(const std::array<std::string_view, N>& table, std::uint8_t value) {
  return value < N ? table[value] : std::string_view();
}

}  // namespace

std::optional<std::size_t> find_part(std::uint8_t region, std::string_view variant) {
  // The bound keeps the index inside kRegions and also shuts out region 5, the apron. Unlike
  // resolve, the search covers the whole table and has no fallback.
  if (region > 4) return std::nullopt;
  for (std::size_t i = 0; i < kDressedParts.size(); ++i) {
    const std::string_view part = kDressedParts[i];
    if (part.find('-') != std::string_view::npos && region_of(part) == kRegions[region] &&
        variant_of(part) == variant) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> head_part() { return index_of("skin-head"); }

std::optional<std::size_t> skin_part(std::uint8_t region) {
  if (region >= kRegions.size()) return std::nullopt;
  for (std::size_t i = 0; i < kDressedParts.size(); ++i) {
    const std::string_view part = kDressedParts[i];
    // The 5 is the length of "skin-". The head and hands are skin parts as well, but no region has
    // their name, so they are never returned.
    if (part.starts_with("skin-") && part.substr(5) == kRegions[region]) return i;
  }
  return std::nullopt;
}

std::uint64_t part_index(const DressedSlots& slots, std::uint8_t face, std::uint32_t part_count) {
  const auto hands = index_of("skin-hands");
  if (!hands) ov_base::fatal("the hands are a variant");
  auto face_part = head_part();
  if (!face_part) ov_base::fatal("the body has a head");
  // The head chosen above stays when the face code is past the table or its part is at or past the
  // count. Hands and head are therefore set whatever the count is, even for 0.
  if (face < kFaces.size()) {
    if (const auto chosen = index_of(kFaces[face], part_count)) face_part = chosen;
  }
  std::uint64_t mask = bit(*hands) | bit(*face_part);
  for (std::uint8_t region = 0; region < slots.size(); ++region) {
    // A filled slot replaces the region's skin, so "top-gown" hides "skin-top". Slots are not
    // checked against the count here; dress_parts has already resolved them within it.
    if (slots[region]) {
      mask |= bit(*slots[region]);
    } else if (const auto skin = skin_part(region); skin && *skin < part_count) {
      mask |= bit(*skin);
    }
  }
  return mask;
}

std::uint64_t dress_parts(const FolkLook& look, std::uint8_t garment, Body body, std::uint8_t face,
                          std::uint32_t part_count) {
  constexpr std::array<std::string_view, 4> kTops = {"peasant", "gown", "bodice", "pinafore"};
  constexpr std::array<std::string_view, 4> kBottoms = {"trousers", "gown", "skirt", "pinafore"};
  // Beard code 2 is the one that depends on the mantle flag: "braided" when it is set, "full" when
  // not.
  const std::array<std::string_view, 4> beards = {"", "trimmed", look.mantle_allowed != 0 ? "braided" : "full",
                                                  "moustache"};
  // The entries must stand in kRegions order, because the loop below uses the position as the
  // region. A garment code past 3 names no top or bottom, which leaves those regions to bare skin,
  // and an apron needs a garment other than 0.
  const std::array<std::string_view, 6> variants = {
      hair_variant(look.hair, garment, body), entry(kTops, garment),     entry(kBottoms, garment),
      look.footwear != 0 ? "boots" : "",      entry(beards, look.beard), garment != 0 && look.apron != 0 ? "full" : "",
  };
  DressedSlots slots;
  for (std::size_t region = 0; region < slots.size(); ++region) {
    slots[region] = resolve(region, variants[region], part_count);
  }
  return part_index(slots, face, part_count);
}

std::uint64_t hair_parts(std::uint8_t face, std::uint8_t hair_style, std::uint8_t beard_style) {
  // Empty slots give the face, the hands and the bare skin of top, bottom and feet. Hair and beard
  // have no bare skin, so adding their bits never leaves two parts in one region.
  std::uint64_t mask = part_index(DressedSlots{}, face, static_cast<std::uint32_t>(kDressedParts.size()));
  const std::string_view hair = entry(kKnightHair, hair_style);
  const std::string_view beard = entry(kKnightBeard, beard_style);
  if (!hair.empty()) {
    if (const auto part = find_part(static_cast<std::uint8_t>(Region::Hair), hair)) mask |= bit(*part);
  }
  if (!beard.empty()) {
    if (const auto part = find_part(static_cast<std::uint8_t>(Region::Beard), beard)) mask |= bit(*part);
  }
  return mask;
}

std::uint64_t prop_parts(const appearance::Appearance& figure) {
  // The tool and fiddle codes are translated by parts_mask, so their numbering stays in one place.
  // The look's other fields only bring in parts such as the body, shoes or hair, which the name
  // filter below drops.
  FolkLook props;
  props.sack = figure.sack;
  props.shield = figure.shield;
  props.scabbard = figure.scabbard;
  props.pack = figure.pack;
  props.fiddle = static_cast<std::uint8_t>(figure.fiddle);
  props.tool = figure.tool;
  props.footwear = 1;
  props.hair = 1;
  const std::uint64_t all = parts_mask(props);
  std::uint64_t kept = 0;
  for (std::size_t i = 0; i < kFolkParts.size(); ++i) {
    const std::string_view name = kFolkParts[i];
    const bool prop = name.starts_with("tool-") || name.starts_with("fiddle-") || name == "shield" || name == "pack" ||
                      name == "scabbard" || name == "sack";
    // With tool 2 and a sack, parts_mask also sets the body, the fist and more, but bits 27 and 39
    // alone are kept.
    if (prop && (all >> i & 1) != 0) kept |= bit(i);
  }
  return kept;
}

}  // namespace ov_assets::figures::dressed
