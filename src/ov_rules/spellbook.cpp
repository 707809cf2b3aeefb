/*
 * Holds the spell table and turns a BookNote into one line for the player. Kinds 3 and 4 look
 * their spell up through spell(), so an index past the table yields nothing instead of a read out
 * of bounds. A case that writes its line returns at once; whatever breaks out of the switch
 * reaches the shared fallback at the end.
 */
#include "ov_rules/spellbook.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ov_rules::spellbook {

// A row's position must equal its fifth value, because spell() looks up by position and does not
// read that value.
const std::array<Spell, 6> kSpells = {{
    {"Fire bolt", "A bolt that bursts in flame and sets what it hits burning.", 0, '2', 0, 0},
    {"Ice shard", "A shard that chills; strike the chilled again to freeze, and shatter the frozen.", 0, '3', 1, 0},
    {"Lightning", "A fast bolt that jumps to one more foe nearby.", 6, '4', 2, 0},
    {"Mend", "Heals the caster.", 0, '5', 3, 1},
    {"Healing wind", "Heals the allies around the caster.", 4, '6', 4, 1},
    {"Brambles", "Roots a foe in place and hurts it over time.", 8, '7', 5, 1},
}};

std::optional<Spell> spell(std::uint8_t index) {
  if (index >= kSpells.size()) return std::nullopt;
  return kSpells[index];
}

std::string_view school_name(std::uint8_t school) { return school == 0 ? "Combat Magic" : "Nature Magic"; }

void spellbook_text(const BookNote& note, std::string& out) {
  auto sink = std::back_inserter(out);
  constexpr std::string_view kNotAPage = "That is not a page.";
  switch (note.kind) {
    case 1:
      out += "You have no spellbook.";
      return;
    case 2:
      out += "Your book has no place there.";
      return;
    case 3:
      if (const auto s = spell(note.spell)) {
        // Spell 2 with number 3 gives "Lightning needs Combat Magic 6 (you have 3)."
        fmt::format_to(sink, "{} needs {} {} (you have {}).", s->name, school_name(s->school), s->required_level,
                       note.number);
        return;
      }
      break;
    case 4:
      if (const auto s = spell(note.spell)) {
        fmt::format_to(sink, "{} is in your book already.", s->name);
        return;
      }
      break;
    case 5:
      fmt::format_to(sink, "No room in your pack for the {} pages that won't fit.", note.number);
      return;
    case 6:
      out += "The pack you wear holds as much.";
      return;
    default:
      break;
  }
  out += kNotAPage;
}

std::string spellbook_text(const BookNote& note) {
  std::string out;
  spellbook_text(note, out);
  return out;
}

}  // namespace ov_rules::spellbook
