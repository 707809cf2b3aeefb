/*
 * Converts world options to and from their text by way of one table, `kCatalogue`, whose entries
 * hold an option's name, its permitted values and a getter and setter for its field. Values pass
 * through the table as unsigned codes: the number itself, a position in a list of names, or 0 and
 * 1. Writing walks fixed lists of names and prints each code. Reading splits the text into items,
 * starts from a preset's values, lays the items over them, and works out the preset anew from the
 * result.
 */
#include "ov_app/account/options_text.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::account {
namespace {

using ov_sim::WorldOptions;

// Decides which values an option takes and which members of its entry count: `Number` uses min,
// max and step, `NumberFromList` uses `list`, `Choice` uses `names`, and `Switch` none of these.
enum class Shape : std::uint8_t { Number, NumberFromList, Choice, Switch };

// One catalogue entry: a name, a shape and the field behind it. Choices are their enum's byte.
struct OptionEntry {
  std::string_view name;
  Shape shape;
  // Both bounds are allowed values, and steps are counted from zero, not from `min`.
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::uint32_t step = 1;
  std::span<const std::uint32_t> list{};
  std::span<const std::string_view> names{};
  // Plain function pointers, which the lambdas of the field macros convert to because they capture
  // nothing.
  std::uint32_t (*get)(const WorldOptions&) = nullptr;
  void (*set)(WorldOptions&, std::uint32_t) = nullptr;
};

// The spans in the catalogue point at these arrays, which therefore have to outlive it; a listed
// number is stored as it is, not as its position.
constexpr std::array<std::uint32_t, 3> kFirstWaveDelays{4, 30, 60};
constexpr std::array<std::uint32_t, 3> kStartWaves{1, 5, 10};
constexpr std::array<std::uint32_t, 4> kEndWaves{0, 10, 20, 30};
// In this and the other name arrays the position of a word is the value of its enum, so reordering
// the words changes what a text means.
constexpr std::array<std::string_view, 3> kGrowthNames{"gentle", "normal", "steep"};
constexpr std::array<std::string_view, 3> kDensityNames{"sparse", "normal", "dense"};
constexpr std::array<std::string_view, 4> kComebackNames{"slow", "normal", "fast", "never"};
constexpr std::array<std::string_view, 2> kRespawnNames{"yes", "never"};
constexpr std::array<std::string_view, 2> kAfterDefeatNames{"restart", "end"};
constexpr std::array<std::string_view, 3> kJoiningNames{"anytime", "between_waves", "locked"};
constexpr std::array<std::string_view, 2> kKicksNames{"host", "vote"};
constexpr std::array<std::string_view, 3> kTimeOfDayNames{"cycle", "day", "night"};
constexpr std::array<std::string_view, 3> kDayLengthNames{"short", "normal", "long"};
constexpr std::array<std::string_view, 3> kWeatherNames{"dynamic", "clear", "rainy"};
constexpr std::array<std::string_view, 3> kPausingNames{"anyone", "host", "none"};
// `written_preset_word` relies on "custom" being at position 4, and `read_items` turns a position
// straight into a `Preset`.
constexpr std::array<std::string_view, 5> kPresetNames{"easy", "normal", "hard", "brutal", "custom"};

// Expands to two lambdas with a comma between them, which fill `get` and `set` at the end of an
// entry.
#define OV_U32_FIELD(field)                                                  \
  [](const WorldOptions& o) -> std::uint32_t { return o.field; },            \
      [](WorldOptions& o, std::uint32_t v) { o.field = v; }
// The cast back takes its type from the field, so any enum fits; it checks no range, which
// `option_code` has done by then.
#define OV_ENUM_FIELD(field)                                                                              \
  [](const WorldOptions& o) -> std::uint32_t { return static_cast<std::uint32_t>(o.field); },             \
      [](WorldOptions& o, std::uint32_t v) { o.field = static_cast<decltype(o.field)>(v); }
#define OV_BOOL_FIELD(field)                                                  \
  [](const WorldOptions& o) -> std::uint32_t { return o.field ? 1u : 0u; },   \
      [](WorldOptions& o, std::uint32_t v) { o.field = v != 0; }

// The options catalogue, in its order.
const std::array<OptionEntry, 31> kCatalogue{{
    {"enemyHealth", Shape::Number, 50, 200, 5, {}, {}, OV_U32_FIELD(enemyHealth)},
    {"enemyDamage", Shape::Number, 50, 200, 5, {}, {}, OV_U32_FIELD(enemyDamage)},
    {"maxAlive", Shape::Number, 10, 30, 1, {}, {}, OV_U32_FIELD(maxAlive)},
    {"waveGrowth", Shape::Choice, 0, 0, 1, {}, kGrowthNames, OV_ENUM_FIELD(waveGrowth)},
    {"scaleWithPlayers", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(scaleWithPlayers)},
    {"firstWaveDelay", Shape::NumberFromList, 0, 0, 1, kFirstWaveDelays, {}, OV_U32_FIELD(firstWaveDelay)},
    {"waveBreak", Shape::Number, 5, 30, 1, {}, {}, OV_U32_FIELD(waveBreak)},
    {"startWave", Shape::NumberFromList, 0, 0, 1, kStartWaves, {}, OV_U32_FIELD(startWave)},
    {"endWave", Shape::NumberFromList, 0, 0, 1, kEndWaves, {}, OV_U32_FIELD(endWave)},
    {"density", Shape::Choice, 0, 0, 1, {}, kDensityNames, OV_ENUM_FIELD(density)},
    {"comeback", Shape::Choice, 0, 0, 1, {}, kComebackNames, OV_ENUM_FIELD(comeback)},
    {"revives", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(revives)},
    {"bleedOut", Shape::Number, 10, 60, 1, {}, {}, OV_U32_FIELD(bleedOut)},
    {"reviveHealth", Shape::Number, 25, 100, 5, {}, {}, OV_U32_FIELD(reviveHealth)},
    {"respawn", Shape::Choice, 0, 0, 1, {}, kRespawnNames, OV_ENUM_FIELD(respawn)},
    {"respawnWait", Shape::Number, 5, 30, 1, {}, {}, OV_U32_FIELD(respawnWait)},
    {"afterDefeat", Shape::Choice, 0, 0, 1, {}, kAfterDefeatNames, OV_ENUM_FIELD(afterDefeat)},
    {"friendlyFire", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(friendlyFire)},
    {"manaRegen", Shape::Number, 50, 200, 5, {}, {}, OV_U32_FIELD(manaRegen)},
    {"healthRegen", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(healthRegen)},
    {"horses", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(horses)},
    {"joining", Shape::Choice, 0, 0, 1, {}, kJoiningNames, OV_ENUM_FIELD(joining)},
    {"kicks", Shape::Choice, 0, 0, 1, {}, kKicksNames, OV_ENUM_FIELD(kicks)},
    {"timeOfDay", Shape::Choice, 0, 0, 1, {}, kTimeOfDayNames, OV_ENUM_FIELD(timeOfDay)},
    {"dayLength", Shape::Choice, 0, 0, 1, {}, kDayLengthNames, OV_ENUM_FIELD(dayLength)},
    {"weather", Shape::Choice, 0, 0, 1, {}, kWeatherNames, OV_ENUM_FIELD(weather)},
    {"funMode", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(funMode)},
    {"chat", Shape::Switch, 0, 0, 1, {}, {}, OV_BOOL_FIELD(chat)},
    {"pausing", Shape::Choice, 0, 0, 1, {}, kPausingNames, OV_ENUM_FIELD(pausing)},
    {"levelMin", Shape::Number, 0, 100, 1, {}, {}, OV_U32_FIELD(levelMin)},
    {"levelMax", Shape::Number, 0, 100, 1, {}, {}, OV_U32_FIELD(levelMax)},
}};

#undef OV_U32_FIELD
#undef OV_ENUM_FIELD
#undef OV_BOOL_FIELD

// The options a text reads besides the type, the preset and the weapons; every other key is skipped.
constexpr std::array<std::string_view, 18> kReadOptions{
    "enemyHealth", "enemyDamage", "maxAlive",  "comeback",    "waveGrowth", "firstWaveDelay",
    "waveBreak",   "startWave",   "endWave",   "density",     "timeOfDay",  "dayLength",
    "weather",     "afterDefeat", "manaRegen", "healthRegen", "horses",     "funMode"};

// The options written for every world, then those written for a waves world only.
constexpr std::array<std::string_view, 11> kWrittenAlways{"enemyHealth", "enemyDamage", "density",  "comeback",
                                                           "manaRegen",   "healthRegen", "horses",   "timeOfDay",
                                                           "dayLength",   "weather",     "funMode"};
// Together with the list above this holds the same 18 names as `kReadOptions`, so whatever is
// written is also read. A name added to the written lists alone would be skipped on reading, and
// one missing from the catalogue would be written with an empty value.
constexpr std::array<std::string_view, 7> kWrittenForWaves{"waveGrowth", "maxAlive",  "firstWaveDelay", "waveBreak",
                                                            "startWave",  "endWave",   "afterDefeat"};

// Returns a pointer into the static table, or null for an unknown name.
const OptionEntry* find_entry(std::string_view name) {
  for (const OptionEntry& entry : kCatalogue) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

using ov_sim::presets::kPresetRows;
using ov_sim::presets::preset_row;
using ov_sim::presets::PresetRow;

// True when a read of a text with `row`'s preset word gives back the values of `o` that the text leaves out
// and a world plays by: bleedOut and reviveHealth. (It leaves out waveGrowth too outside waves worlds, where no
// wave grows.)
bool keeps_unwritten(const WorldOptions& o, const PresetRow& row) {
  return o.bleedOut == row.bleed_out && o.reviveHealth == row.revive_health;
}

// The preset word a record is written with: its own preset's name, unless that preset's row would not give back
// the values the text leaves out, then the first preset's whose row does. So a custom record built on hard's
// values is written as hard (custom reads as normal), and the fallback record (easy by its field, normal's
// values) as normal. Without such a row, its own name again.
std::string_view written_preset_word(const WorldOptions& o) {
  const auto own = static_cast<std::size_t>(o.preset);
  // A preset byte beyond the names is written as "custom" instead of reading past the array.
  const std::string_view own_name = own < kPresetNames.size() ? kPresetNames[own] : kPresetNames[4];
  if (keeps_unwritten(o, preset_row(o.preset))) return own_name;
  // The first fitting row wins, so the order of `kPresetRows` decides between presets that share
  // both values.
  for (const PresetRow& row : kPresetRows) {
    if (keeps_unwritten(o, row)) return kPresetNames[static_cast<std::size_t>(row.preset)];
  }
  return own_name;
}

// A value of the text, typed.
struct Switch {
  bool on;
};
struct Number {
  double value;
};
struct Word {
  std::string_view text;
};
using Value = std::variant<Switch, Number, Word>;

// Tries the switch words, then a number, and keeps the rest as a word, so it cannot fail. The type
// comes from the text alone; whether it suits the option is for `option_code` to say. A `Word`
// only views the text and must not outlive it.
Value type_value(std::string_view text) {
  if (text == "true") return Switch{true};
  if (text == "false") return Switch{false};
  if (const std::optional<double> number = ov_base::parse_f64(text)) return Number{*number};
  return Word{text};
}

// Checks a typed value against its entry and returns the code that `set` stores. A value of the
// wrong type gives the same error as one out of range, so "horses=1" fails because 1 is a number
// and not a switch.
std::expected<std::uint32_t, std::string> option_code(const OptionEntry& entry, const Value& value) {
  const std::string error = fmt::format("{} is out of range", entry.name);
  switch (entry.shape) {
    case Shape::Number: {
      const Number* n = std::get_if<Number>(&value);
      // Infinities and NaN are refused by name, since NaN would pass both comparisons.
      if (n == nullptr || !std::isfinite(n->value) || n->value > entry.max || n->value < entry.min) {
        return std::unexpected(error);
      }
      // With a step of 5, 105 gives 21 steps and passes, while 107 gives 21.4, which is 0.4 from a
      // whole number, and is refused. The small tolerance allows for rounding in the division.
      const double steps = n->value / entry.step;
      if (std::fabs(steps - ov_base::round_half_away(steps)) > 1e-9) return std::unexpected(error);
      return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_away(n->value));
    }
    case Shape::NumberFromList: {
      const Number* n = std::get_if<Number>(&value);
      if (n != nullptr) {
        for (const std::uint32_t listed : entry.list) {
          if (n->value == static_cast<double>(listed)) return listed;
        }
      }
      return std::unexpected(error);
    }
    case Shape::Choice: {
      const Word* w = std::get_if<Word>(&value);
      if (w != nullptr) {
        for (std::size_t k = 0; k < entry.names.size(); ++k) {
          // The position of the word is the enum's value.
          if (entry.names[k] == w->text) return static_cast<std::uint32_t>(k);
        }
      }
      return std::unexpected(error);
    }
    case Shape::Switch: {
      const Switch* s = std::get_if<Switch>(&value);
      if (s == nullptr) return std::unexpected(error);
      return s->on ? 1u : 0u;
    }
  }
  ov_base::fatal("option shape {}", static_cast<int>(entry.shape));
}

// Both members view the text given to `read_world_options`, so items live no longer than that
// text.
struct Item {
  std::string_view key;
  std::string_view value;
};

// Everything after the type has been read: the record, or the first error's text.
std::expected<WorldOptions, std::string> read_items(std::span<const Item> items, ov_sim::GameType type) {
  std::optional<std::string_view> preset_word;
  // Runs over all items before any option is applied, so the preset may stand anywhere in the
  // text; of several, the last counts.
  for (const Item& item : items) {
    if (item.key == "preset") preset_word = item.value;
  }
  ov_sim::Preset preset = ov_sim::Preset::Normal;
  if (preset_word) {
    const auto* found = std::find(kPresetNames.begin(), kPresetNames.end(), *preset_word);
    if (found == kPresetNames.end()) {
      return std::unexpected(std::string("preset must be easy, normal, hard, brutal or custom"));
    }
    preset = static_cast<ov_sim::Preset>(found - kPresetNames.begin());
  }
  // The preset fills every field first, and the items then overwrite single ones. In
  // "horses=false,preset=hard" the horses stay off although the preset comes later.
  WorldOptions options = preset_world_options(preset);
  options.type = type;
  for (const Item& item : items) {
    // Has to come before the lookup below, whose result is used without a null check; each name in
    // `kReadOptions` therefore needs a catalogue entry.
    if (std::find(kReadOptions.begin(), kReadOptions.end(), item.key) == kReadOptions.end()) continue;
    const OptionEntry& entry = *find_entry(item.key);
    const std::expected<std::uint32_t, std::string> code = option_code(entry, type_value(item.value));
    if (!code) return std::unexpected(code.error());
    entry.set(options, *code);
  }
  // Weapons have a pass of their own after the options, so an option's fault is reported ahead of
  // a weapon's, whatever their order in the text.
  for (const Item& item : items) {
    if (item.key != "sword" && item.key != "bow" && item.key != "magic") continue;
    const Value value = type_value(item.value);
    const Switch* s = std::get_if<Switch>(&value);
    if (s == nullptr) return std::unexpected(fmt::format("weapons.{} is not a weapon setting", item.key));
    (item.key == "sword" ? options.sword : item.key == "bow" ? options.bow : options.magic) = s->on;
  }
  // Looks at the final values, so weapons the text does not mention count as the preset left them.
  if (!options.sword && !options.bow && !options.magic) {
    return std::unexpected(std::string("at least one weapon must be allowed"));
  }
  // The word in the text only chose the starting values. The stored preset is the first row that
  // the finished options match, or `Custom` when none does, so a changed value can take a record
  // away from the preset it names.
  options.preset = ov_sim::Preset::Custom;
  for (const PresetRow& row : kPresetRows) {
    if (ov_sim::presets::matches_row(options, row)) {
      options.preset = row.preset;
      break;
    }
  }
  return options;
}

}  // namespace

std::string option_value_text(const WorldOptions& options, std::string_view name) {
  const OptionEntry* entry = find_entry(name);
  if (entry == nullptr) return {};
  const std::uint32_t code = entry->get(options);
  switch (entry->shape) {
    case Shape::Number:
    case Shape::NumberFromList:
      return fmt::format("{}", code);
    case Shape::Choice:
      // A code with no name gives an empty text instead of a read past the array.
      return code < entry->names.size() ? std::string(entry->names[code]) : std::string();
    case Shape::Switch:
      return code != 0 ? "true" : "false";
  }
  ov_base::fatal("option shape {}", static_cast<int>(entry->shape));
}

// Puts the preset first, the type only for a waves world, then the options in the order of the
// written lists, and the weapons last. The reader takes a text without a type as exploration, so
// that type needs no mention.
std::string world_options_text(const WorldOptions& options) {
  const bool waves = options.type == ov_sim::GameType::Waves;
  std::string text = "preset=";
  text += written_preset_word(options);
  if (waves) text += ",type=waves";
  auto pair = [&](std::string_view name) { text += fmt::format(",{}={}", name, option_value_text(options, name)); };
  for (const std::string_view name : kWrittenAlways) pair(name);
  if (waves) {
    for (const std::string_view name : kWrittenForWaves) pair(name);
  }
  text += fmt::format(",sword={},bow={},magic={}", options.sword, options.bow, options.magic);
  return text;
}

// Splits the text at commas and leaves the checks to `read_items`. An empty text is no fault in
// itself: it has no items and reads as the normal preset in an exploration world.
std::expected<WorldOptions, OptionsFault> read_world_options(std::string_view text) {
  std::vector<Item> items;
  ov_sim::GameType type = ov_sim::GameType::Exploration;
  std::size_t start = 0;
  while (start <= text.size()) {
    // The last piece has no comma after it and ends at the end of the text. For "a=1,b" the pieces
    // are "a=1" and "b", and `start` goes from 0 to 4 to 6, which is past the size of 5 and ends
    // the loop.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view piece = text.substr(start, comma - start);
    // Splits at the first equals sign, so later ones belong to the value; a piece without one is
    // dropped.
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      const Item item{piece.substr(0, eq), piece.substr(eq + 1)};
      // Any word but "waves" means exploration, and the last type wins. It is read here so that a
      // fault can still carry it.
      if (item.key == "type") type = item.value == "waves" ? ov_sim::GameType::Waves : ov_sim::GameType::Exploration;
      items.push_back(item);
    }
    start = comma + 1;
  }
  std::expected<WorldOptions, std::string> read = read_items(items, type);
  if (read) return *read;
  return std::unexpected(OptionsFault{std::move(read.error()), type});
}

}  // namespace ov_app::account
