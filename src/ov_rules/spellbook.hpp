// This file defines the table of the six spells that spell pages teach, and the lines the player reads
// when the simulation refuses or reports something done with spell pages, the spell book or a pack.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_rules::spellbook {

// One spell; its index is the one spell pages carry.
struct Spell {
  std::string_view name;
  std::string_view description;
  std::uint32_t required_level;  // level of the school the caster needs
  char key;                      // the key that casts it
  std::uint8_t index;
  std::uint8_t school;  // 0 Combat Magic, 1 Nature Magic
};

// The spells in index order: 0 Fire bolt, 1 Ice shard, 2 Lightning, 3 Mend, 4 Healing wind, 5 Brambles.
extern const std::array<Spell, 6> kSpells;

// The spell of an index, or nothing past the table.
std::optional<Spell> spell(std::uint8_t index);

// The name of a school of magic: 0 "Combat Magic", 1 "Nature Magic"; any other value reads as Nature Magic.
std::string_view school_name(std::uint8_t school);

// What the simulation reports about spell pages, the book or a pack. `kind` picks the line, `spell` and
// `number` fill it where the line needs them.
struct BookNote {
  std::uint8_t kind = 0;  // 0 not a page, 1 no book, 2 no place, 3 level too low, 4 already in the book,
                          // 5 pages that do not fit the pack, 6 the pack worn holds as much
  std::uint8_t spell = 0;
  std::uint32_t number = 0;
};

// Appends the line of a note to `out`. A kind outside the table, or a spell index past the spell table in
// a line that names the spell, gives "That is not a page.".
void spellbook_text(const BookNote& note, std::string& out);

// The line of a note as a new text.
std::string spellbook_text(const BookNote& note);

}  // namespace ov_rules::spellbook
