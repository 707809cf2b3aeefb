/*
 * Turns a knight's looks into a short text code and back, and draws looks from a name or a seed.
 * Encoding packs a version byte, the fields in index order and the helmet flag into 19 bytes, then
 * writes them as 26 characters; parsing undoes this and refuses what the encoder could not have
 * written from valid looks. Drawing hashes the text to a seed, takes the first choices from a
 * running generator and the rest from fixed offsets past its state. The option tables, `kRadix`
 * and the field indices must agree, because a stored look is nothing but positions in those
 * tables.
 */
#include "ov_rules/looks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_rules::looks {
namespace {

// The position of a name in these tables is the value kept in `Looks::fields` and in the codes, so
// reordering a table changes what existing codes show. The length of a table must equal the
// field's `kRadix` entry. `kFolks` also sets the row order of the beard and hair weights below.
constexpr std::array<std::string_view, 3> kFolks = {"Human", "Dwarf", "Elf"};
constexpr std::array<std::string_view, 2> kFrames = {"Broader", "Slighter"};
constexpr std::array<std::string_view, 4> kBuilds = {"Slight", "Average", "Stout", "Broad"};
constexpr std::array<std::string_view, 8> kHeights = {"Shortest",      "Very short", "Short",     "A little short",
                                                      "A little tall", "Tall",       "Very tall", "Tallest"};
constexpr std::array<std::string_view, 12> kSkins = {"Very pale",   "Pale",       "Fair", "Light",
                                                     "Light olive", "Olive",      "Tan",  "Golden brown",
                                                     "Brown",       "Deep brown", "Dark", "Very dark"};
constexpr std::array<std::string_view, 6> kExpressions = {"Plain", "Smiling", "Calm", "Stern", "Weary", "Bright"};
constexpr std::array<std::string_view, 6> kNoses = {"Small", "Straight", "Long", "Hooked", "Broad", "Snub"};
constexpr std::array<std::string_view, 8> kEyeColours = {"Dark brown", "Brown", "Hazel",     "Green",
                                                         "Grey",       "Blue",  "Pale blue", "Amber"};
constexpr std::array<std::string_view, 16> kHairStyles = {
    "Bald",     "Crop",  "Bowl",  "Long", "Bun",        "Tail",   "Braid",   "Two braids",
    "Top knot", "Crest", "Curls", "Bob",  "Swept back", "Shaggy", "Half up", "Receding"};
constexpr std::array<std::string_view, 14> kHairColours = {"Black",  "Dark brown", "Brown",      "Chestnut", "Auburn",
                                                           "Copper", "Ginger",     "Dark blond", "Blond",    "Flaxen",
                                                           "Ash",    "Grey",       "White",      "Silver"};
constexpr std::array<std::string_view, 12> kBeards = {"None",    "Stubble",      "Moustache", "Short",
                                                      "Full",    "Goatee",       "Long",      "Forked",
                                                      "Braided", "Mutton chops", "Great",     "Chin strap"};
constexpr std::array<std::string_view, 3> kAges = {"Young", "Grown", "Weathered"};
constexpr std::array<std::string_view, 8> kVoices = {"Deepest", "Very deep", "Deep", "Low",
                                                     "Middle",  "Raised",    "High", "Highest"};
constexpr std::array<std::string_view, 8> kPatterns = {"Plain",   "Halved down", "Halved across", "Quarters",
                                                       "Slanted", "Chevron",     "Border",        "Band"};
constexpr std::array<std::string_view, 25> kEmblems = {
    "None",        "Cross",  "Saltire", "Star",      "Sun",      "Crescent", "Tower",   "Key",  "Sword",
    "Axe",         "Hammer", "Crown",   "Tree",      "Oak leaf", "Rose",     "Lily",    "Boar", "Wolf's head",
    "Stag's head", "Fish",   "Bird",    "Horseshoe", "Bell",     "Anvil",    "Mountain"};

// `kWhite` (0) and `kBlack` (5) in the header are positions in this table, and luminance is worked
// out from these values, so moving or recolouring an entry changes both the contrast tests and the
// looks drawn from a name.
constexpr std::array<PaletteColour, 16> kPalette = {{
    {"White", 0xEEEEEA},
    {"Gold", 0xE0B030},
    {"Red", 0xC0302A},
    {"Blue", 0x2F5FB8},
    {"Green", 0x3F9A4A},
    {"Black", 0x1C1C22},
    {"Purple", 0x7A3FA8},
    {"Orange", 0xE07A24},
    {"Sky blue", 0x6CB4E4},
    {"Dark green", 0x1F5A32},
    {"Crimson", 0x8A1830},
    {"Brown", 0x6E4A2A},
    {"Grey", 0x8A8C90},
    {"Pink", 0xE08AA8},
    {"Teal", 0x2AA8A8},
    {"Navy", 0x1E2C5C},
}};

// The palette's names, for the colour fields' options.
constexpr std::array<std::string_view, 16> kPaletteNames = [] {
  // Runs at compile time and copies only the views, so the names stay in step with `kPalette`
  // without a second list to maintain.
  std::array<std::string_view, 16> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kPalette[i].name;
  return names;
}();

// The position of a character is its 6-bit value: 'A' is 0, 'Q' is 16 and '_' is 63. Encoder and
// parser both read this one string.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kVersion = 1;
// One version byte, 17 fields and one helmet byte. Six groups of three bytes give 24 characters
// and the byte left over gives two, which is the 26 of `LooksCode`.
constexpr std::size_t kCodeBytes = 19;

// Chance of a beard by folk, when the folk and frame allow one at all.
constexpr std::array<double, 3> kBeardChance = {0.45, 0.9, 0.05};

// Beard style weights by folk, styles 1 "Stubble" to 11 "Chin strap".
constexpr std::array<std::array<double, 11>, 3> kBeardWeights = {{
    {2, 1.5, 2, 2, 1, 1, 0.3, 0.3, 1, 0.2, 0.7},
    {0.5, 0.5, 1, 2, 0.5, 2, 3, 3, 0.5, 3, 0.5},
    {1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1},
}};

// Hair colour weights by folk, Black to Silver.
constexpr std::array<std::array<double, 14>, 3> kHairWeights = {{
    {3, 4, 4, 2, 2, 1, 1, 2, 2, 1, 1, 0, 0, 0},
    {4, 3, 3, 2, 3, 3, 3, 1, 0.5, 0, 0.5, 0, 0, 0},
    {1, 1, 1, 0.5, 0.5, 0.5, 0.5, 1, 3, 3, 2, 0, 1, 3},
}};

// Positions in `kFolks` and `kAges`; they must follow if those tables are reordered.
constexpr std::uint8_t kDwarf = 1;
constexpr std::uint8_t kWeathered = 2;
// The amount the generator's state moves per draw; `draw_at` uses it to jump straight to a later
// draw, so it must equal the generator's own step.
constexpr std::uint32_t kStep = 0x6D2B79F5u;

// The 6-bit value of a code character, or nothing for a character outside the alphabet.
std::optional<std::uint8_t> sextet(char c) {
  const std::size_t at = kAlphabet.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(at);
}

// floor(n × u) for a draw u, kept below n.
std::uint8_t pick_below(std::uint8_t n, double u) {
  // With n = 3 and u = 0.7 the product is 2.1, giving 2. The cap at n - 1 keeps the index inside
  // the table even if the product came out as n. n must be at least 1.
  return static_cast<std::uint8_t>(std::min(std::floor(static_cast<double>(n) * u), static_cast<double>(n - 1)));
}

// The first index at which the running sum of the weights exceeds u × their total; the last index when
// rounding leaves none.
template <std::size_t N>
std::uint8_t weighted_pick(const std::array<double, N>& weights, double u) {
  // For the Dwarf beard weights the total is 16.5, so u = 0.5 aims at 8.25; the running sum is 6.5
  // after index 5 and 9.5 after index 6, so the result is 6.
  double total = 0.0;
  for (double w : weights) total += w;
  const double target = u * total;
  double running = 0.0;
  for (std::size_t i = 0; i < N; ++i) {
    running += weights[i];
    // The comparison is strict so that an entry of weight 0 is passed over, even when u is 0 and
    // the target is 0 as well.
    if (running > target) return static_cast<std::uint8_t>(i);
  }
  return static_cast<std::uint8_t>(N - 1);
}

// FNV-1a over the UTF-16 code units of "looks:" and the text.
std::uint32_t looks_hash(std::string_view text) {
  // The exclusive-or comes before the multiplication, and a 16-bit unit goes in whole rather than
  // byte by byte. The product wraps at 32 bits. Any change here gives every name a different look.
  std::uint32_t h = 0x811C9DC5u;
  const auto add_unit = [&h](std::uint32_t unit) { h = (h ^ unit) * 0x01000193u; };
  const auto add_text = [&](std::string_view utf8) {
    while (!utf8.empty()) {
      const auto decoded = ov_base::decode_utf8_char(utf8);
      // The text was made valid beforehand, so every step decodes one character.
      const char32_t c = decoded ? decoded->code_point : U'\uFFFD';
      // The fallback length of 1 keeps the loop moving forward, so it ends whatever the decoder
      // returns.
      const std::size_t length = decoded ? decoded->length : 1;
      if (c >= 0x10000) {
        // Characters past U+FFFF enter as a surrogate pair: U+1F40E leaves v = 0xF40E, which
        // becomes the units 0xD83D and 0xDC0E.
        const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000u;
        add_unit(0xD800u + (v >> 10));
        add_unit(0xDC00u + (v & 0x3FFu));
      } else {
        add_unit(static_cast<std::uint32_t>(c));
      }
      utf8.remove_prefix(length);
    }
  };
  // The prefix goes in first, so even an empty text is hashed over six units.
  add_text("looks:");
  add_text(ov_base::from_utf8_lossy(text));
  return h;
}

}  // namespace

// The returned spans point at constants that last for the whole program, so a caller may keep
// them.
std::span<const std::string_view> field_options(std::size_t field) {
  switch (field) {
    case kFolk:
      return kFolks;
    case kFrame:
      return kFrames;
    case kBuild:
      return kBuilds;
    case kHeight:
      return kHeights;
    case kSkin:
      return kSkins;
    case kExpression:
      return kExpressions;
    case kNose:
      return kNoses;
    case kEyes:
      return kEyeColours;
    case kHairStyle:
      return kHairStyles;
    case kHairColour:
      return kHairColours;
    case kBeard:
      return kBeards;
    case kAge:
      return kAges;
    case kVoice:
      return kVoices;
    case kMainColour:
    case kSecondColour:
      return kPaletteNames;
    case kPattern:
      return kPatterns;
    case kEmblem:
      return kEmblems;
    default:
      break;
  }
  ov_base::fatal("looks field {} is not below {}", field, kFieldCount);
}

std::span<const PaletteColour, 16> arms_palette() { return kPalette; }

std::span<const std::uint32_t, 14> hair_colour_swatches() {
  // Static, because the returned span would otherwise point at an array that ends with the call.
  // Entries pair with `kHairColours` by position.
  static constexpr std::array<std::uint32_t, 14> kSwatches = {0x1a1614, 0x3a2618, 0x5a3c22, 0x6e3a1e, 0x7e3220,
                                                              0x9a4a22, 0xc0642a, 0x8a6a40, 0xc8a060, 0xe0cc90,
                                                              0xa89a88, 0x8c8a88, 0xe8e6e0, 0xc4ccd4};
  return kSwatches;
}

LooksCode looks_code(const Looks& looks) {
  std::array<std::uint8_t, kCodeBytes> bytes{};
  bytes[0] = kVersion;
  // An index past the options wraps, so the byte written passes the parser's range check; a build
  // of 4 becomes 0.
  for (std::size_t i = 0; i < kFieldCount; ++i) bytes[1 + i] = static_cast<std::uint8_t>(looks.fields[i] % kRadix[i]);
  // Written as it stands, unlike the fields: the flag must be 0 or 1 for the code to parse again.
  bytes[kCodeBytes - 1] = looks.helmet;
  LooksCode code{};
  std::size_t out = 0;
  for (std::size_t i = 0; i < kCodeBytes; i += 3) {
    const std::size_t left = kCodeBytes - i;
    // Three bytes form one 24-bit group, with zeros for bytes past the end. Bytes 1, 1, 0 make
    // 0x010100, which splits into 0, 16, 4, 0 and reads "AQEA".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                (left > 2 ? std::uint32_t{bytes[i + 2]} : 0u);
    // A short group needs one character more than it has bytes. Here the last round has one byte,
    // the helmet flag, and writes two characters.
    const std::size_t chars = left >= 3 ? 4 : left + 1;
    for (std::size_t c = 0; c < chars; ++c) code[out++] = kAlphabet[(group >> (18 - 6 * c)) & 0x3Fu];
  }
  return code;
}

// A code that `looks_code` made is always text; one filled from elsewhere may not be, and the profile lines that
// show a code must not carry broken text: such a code shows as the empty text.
std::string_view looks_code_str(const LooksCode& code) {
  // The array has no terminator, so its size bounds the view. The result points into `code` and is
  // valid only as long as that array is.
  const std::string_view text(code.data(), code.size());
  return ov_base::is_valid_utf8(text) ? text : std::string_view{};
}

std::optional<Looks> parse_looks_code(std::string_view text) {
  // Checking the length first is what bounds the writes below: 26 characters decode to exactly the
  // 19 bytes of the buffer.
  if (text.size() != LooksCode{}.size()) return std::nullopt;
  std::array<std::uint8_t, kCodeBytes> bytes{};
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t chars = std::min<std::size_t>(4, text.size() - i);
    std::uint32_t group = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      // Positions past the end count as zero, so a short group fills the same 24 bits and the
      // shifts below hold for it too.
      std::uint8_t value = 0;
      if (c < chars) {
        const auto s = sextet(text[i + c]);
        if (!s) return std::nullopt;
        value = *s;
      }
      group = (group << 6) | value;
    }
    // Two characters carry one byte; the four low bits of the second must be zero.
    if (chars == 2 && (group & 0xFFFFu) != 0) return std::nullopt;
    // A group yields one byte fewer than its characters, taken from the top: the final "AQ" makes
    // 0x010000 and gives the single byte 1.
    for (std::size_t b = 0; b + 1 < chars; ++b) bytes[out++] = static_cast<std::uint8_t>(group >> (16 - 8 * b));
  }
  if (bytes[0] != kVersion) return std::nullopt;
  Looks looks;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // The parser refuses an index past the options where the encoder would wrap it, so a damaged
    // code does not turn into different looks.
    if (bytes[1 + i] >= kRadix[i]) return std::nullopt;
    looks.fields[i] = bytes[1 + i];
  }
  const std::uint8_t helmet = bytes[kCodeBytes - 1];
  if (helmet > 1) return std::nullopt;
  looks.helmet = helmet;
  return looks;
}

double colour_luminance(std::uint8_t index) {
  // Worked out once: drawing looks from a text asks for it up to 130 times, and a page of portraits draws many.
  static const std::array<double, 16> table = [] {
    const auto linear = [](std::uint32_t channel) {
      const double c = static_cast<double>(channel) / 255.0;
      // Undoes the sRGB curve: channels up to 10 (10 / 255 is about 0.039) take the straight part
      // and those from 11 the power.
      return c <= 0.04045 ? c / 12.92 : ov_base::pow((c + 0.055) / 1.055, 2.4);
    };
    std::array<double, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint32_t rgb = kPalette[i].rgb;
      // The three weights sum to 1, so luminance runs from 0 for pure black to 1 for pure white.
      out[i] = 0.2126 * linear((rgb >> 16) & 0xFFu) + 0.7152 * linear((rgb >> 8) & 0xFFu) + 0.0722 * linear(rgb & 0xFFu);
    }
    return out;
  }();
  return table[index % 16];
}

double colour_contrast(std::uint8_t a, std::uint8_t b) { return std::fabs(colour_luminance(a) - colour_luminance(b)); }

std::optional<std::string_view> contrast_warning(std::uint8_t a, std::uint8_t b) {
  // Tested first because equal colours have contrast 0 and would otherwise get the low-contrast
  // text. The modulo matches the wrap in `colour_luminance`, so 5 and 21 count as the same colour.
  if (a % 16 == b % 16) return kSameColourWarning;
  if (colour_contrast(a, b) < kLeastContrast) return kLowContrastWarning;
  return std::nullopt;
}

Looks looks_from_text(std::string_view text) { return looks_from_seed(looks_hash(text)); }

Looks looks_from_seed(std::uint32_t seed) {
  // From here to the colours, the draws come from one sequence, so adding, removing or swapping
  // one changes the looks of existing names.
  ov_base::Mulberry32 rng(seed);
  Looks looks;
  auto& f = looks.fields;
  f[kFolk] = pick_below(3, rng.next());
  f[kFrame] = pick_below(2, rng.next());
  const double age = rng.next();
  // Chances of 35% Young, 45% Grown and 20% Weathered.
  f[kAge] = age < 0.35 ? 0 : age < 0.8 ? 1 : 2;

  const std::uint8_t folk = f[kFolk];
  f[kBeard] = 0;
  // Humans and Elves need the broader frame for a beard, Dwarves do not. Folk who cannot have one
  // use up no draw here, and the style draw happens only after the chance succeeds. The weights
  // start at style 1, hence the added 1.
  if (folk == kDwarf || f[kFrame] == 0) {
    if (rng.next() < kBeardChance[folk])
      f[kBeard] = static_cast<std::uint8_t>(weighted_pick(kBeardWeights[folk], rng.next()) + 1);
  }

  f[kMainColour] = pick_below(16, rng.next());
  f[kSecondColour] = pick_below(16, rng.next());
  // Only the second colour is redrawn; the main one stands. The limit of 64 guarantees an end.
  for (int redraw = 0; redraw < 64 && colour_contrast(f[kMainColour], f[kSecondColour]) < kLeastContrast; ++redraw) {
    f[kSecondColour] = pick_below(16, rng.next());
  }
  if (colour_contrast(f[kMainColour], f[kSecondColour]) < kLeastContrast) {
    // Black and White lie far enough to either side of 0.3 that this choice clears
    // `kLeastContrast` for any main colour.
    f[kSecondColour] = colour_luminance(f[kMainColour]) > 0.3 ? kBlack : kWhite;
  }

  // The remaining fields each own a fixed draw past the state the colours left, so that how many colour
  // redraws were needed does not shift them against one another.
  const std::uint32_t s = rng.state();
  const auto draw_at = [s](std::uint32_t k) {
    // k counts from 1, and `draw_at(1)` equals the next draw `rng` would give. The state is a
    // fresh local each time, so these calls can come in any order; a new field should take an
    // unused k.
    std::uint32_t state = s + (k - 1u) * kStep;  // the draw adds one step before mixing
    return ov_base::mulberry32_draw(state);
  };
  const double build = draw_at(1);
  // Chances of 22%, 40%, 22% and 16%, from Slight to Broad.
  f[kBuild] = build < 0.22 ? 0 : build < 0.62 ? 1 : build < 0.84 ? 2 : 3;
  // Adding two draws favours the middle: 0.3 and 0.5 give floor(3.2) = 3, and index 3 comes up
  // seven times as often as index 0.
  const double height = std::floor(4.0 * (draw_at(2) + draw_at(3)));
  f[kHeight] = static_cast<std::uint8_t>(std::clamp(height, 0.0, 7.0));
  f[kSkin] = pick_below(12, draw_at(4));
  f[kExpression] = pick_below(6, draw_at(5));
  f[kNose] = pick_below(6, draw_at(6));
  f[kEyes] = pick_below(8, draw_at(7));
  f[kHairStyle] = pick_below(16, draw_at(8));
  // A copy, since the weathered case below changes the weights.
  std::array<double, 14> hair = kHairWeights[folk];
  if (f[kAge] == kWeathered) {
    // Halving must come before the additions, or they would be halved too. For a Human the total
    // goes from 23 to 11.5 and then to 24.5, of which Grey has 6.
    for (double& w : hair) w /= 2.0;
    hair[10] += 2.0;  // Ash
    hair[11] = 6.0;   // Grey
    hair[12] += 3.0;  // White
    hair[13] += 2.0;  // Silver
  }
  f[kHairColour] = weighted_pick(hair, draw_at(9));
  f[kVoice] = pick_below(8, draw_at(10));
  f[kPattern] = pick_below(8, draw_at(11));
  // 15% bear no emblem. Otherwise one of the 24 others is drawn, and the added 1 skips "None" at
  // index 0.
  f[kEmblem] = draw_at(12) >= 0.85 ? 0 : static_cast<std::uint8_t>(pick_below(24, draw_at(13)) + 1);
  looks.helmet = 0;
  return looks;
}

}  // namespace ov_rules::looks
