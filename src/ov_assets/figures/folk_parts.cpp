/*
 * Turns the bytes of a folk look into a mask over kFolkParts. Small tables map a byte to a part
 * name, and a builder finds the name's position and sets that bit. Names that are empty or not in
 * the table add nothing, which is how a byte of 0 or one past its table selects no part without a
 * check at each use.
 */
#include "ov_assets/figures/folk_parts.hpp"

#include <initializer_list>

namespace ov_assets::figures {

namespace {

// The bytes' tables: a value past a table's end names no part.
constexpr std::array<std::string_view, 3> kHeads = {"head-round", "head-long", "head-square"};
// Codes 4 and 5 share one part. Code 0 is a part of its own, "hair-bald", so only a byte past the
// table leaves the hair out.
constexpr std::array<std::string_view, 6> kHair = {"hair-bald", "hair-crop", "hair-bowl",
                                                   "hair-long", "hair-tail", "hair-tail"};
constexpr std::array<std::string_view, 4> kBeards = {"", "beard-short", "beard-full", "beard-moustache"};
constexpr std::array<std::string_view, 7> kHats = {"", "hat-straw", "hat-hood", "hat-coif",
                                                   "hat-coif", "hat-cap", "hat-kettle"};

template <std::size_t N>
std::string_view entry(const std::array<std::string_view, N>& table, std::uint8_t value) {
  return value < N ? table[value] : std::string_view();
}

bool is_robe(std::uint8_t garment) { return garment == 1 || garment == 2; }

class MaskBuilder {
 public:
  // An unknown name is skipped without an error, so a part renamed in kFolkParts must be renamed
  // in this file too or it disappears from the mask.
  void add(std::string_view name) {
    if (const auto index = folk_part_index(name)) mask_ |= std::uint64_t{1} << *index;
  }
  void add_if(bool condition, std::string_view name) {
    if (condition) add(name);
  }
  std::uint64_t mask() const { return mask_; }

 private:
  std::uint64_t mask_ = 0;
};

}  // namespace

std::optional<std::size_t> folk_part_index(std::string_view name) {
  for (std::size_t i = 0; i < kFolkParts.size(); ++i) {
    if (kFolkParts[i] == name) return i;
  }
  return std::nullopt;
}

std::uint64_t parts_mask(const FolkLook& look) {
  const bool has_tool = look.tool >= 1 && look.tool <= kLastTool;
  MaskBuilder parts;
  parts.add("body");
  parts.add("hand-left");
  parts.add(has_tool ? "fist-right" : "hand-right");
  parts.add(entry(kHeads, look.head_shape));
  parts.add(entry(kHair, look.hair));
  switch (look.footwear) {
    case 0: parts.add("feet-bare"); break;
    case 1:
      parts.add("shoes");
      parts.add_if(!is_robe(look.garment), "hose");
      break;
    case 2: parts.add("boots"); break;
    case 3: parts.add("wraps"); break;
    default: break;  // a byte past the table
  }
  // The flag alone is not enough: without a robe it shows no mantle.
  parts.add_if(is_robe(look.garment) && look.mantle_allowed != 0, "mantle");
  parts.add(entry(kBeards, look.beard));
  parts.add(entry(kHats, look.hat));
  if (is_robe(look.garment)) {
    parts.add("robe");
  } else {
    parts.add("trousers");
    parts.add_if(look.mail != 0, "mail");
    // Garments 1 and 2 were handled above, so any value but 3 lands in the tunic branch, even one
    // such as 200. A leather belt goes with the tunic alone.
    if (look.garment == 3) {
      for (const std::string_view name : {"shirt", "jerkin", "belt-rope"}) parts.add(name);
    } else {
      parts.add("tunic");
      parts.add_if(look.leather_belt == 1, "belt-leather");
    }
  }
  parts.add_if(look.apron != 0, "apron");
  // The range check is what keeps this index on a tool: code 2 gives 27, "tool-scythe", while 0
  // would give 25, "mail", and 14 would give 39, "sack".
  if (has_tool) parts.add(kFolkParts[25 + look.tool]);
  parts.add_if(look.sack != 0, "sack");
  parts.add_if(look.shield != 0, "shield");
  parts.add_if(look.scabbard != 0, "scabbard");
  parts.add_if(look.pack != 0, "pack");
  parts.add_if(look.fiddle == 2, "fiddle-back");
  parts.add_if(look.fiddle == 1, "fiddle-play");
  return parts.mask();
}

}  // namespace ov_assets::figures
