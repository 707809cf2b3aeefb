// This file defines a knight's looks: the helmet flag and 17 small choices (folk, build, face, hair,
// beard, voice and coat of arms), the 26-character looks code that carries them through the account
// service, the settings and the saves, its parse, the looks drawn from a text (a name) when a player asks
// to be surprised or a knight has none, and the contrast test of the two colours of the arms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ov_rules::looks {

// The fields of `Looks::fields`, in code order.
inline constexpr std::size_t kFolk = 0;
inline constexpr std::size_t kFrame = 1;
inline constexpr std::size_t kBuild = 2;
inline constexpr std::size_t kHeight = 3;
inline constexpr std::size_t kSkin = 4;
inline constexpr std::size_t kExpression = 5;
inline constexpr std::size_t kNose = 6;
inline constexpr std::size_t kEyes = 7;
inline constexpr std::size_t kHairStyle = 8;
inline constexpr std::size_t kHairColour = 9;
inline constexpr std::size_t kBeard = 10;
inline constexpr std::size_t kAge = 11;
inline constexpr std::size_t kVoice = 12;
inline constexpr std::size_t kMainColour = 13;
inline constexpr std::size_t kSecondColour = 14;
inline constexpr std::size_t kPattern = 15;
inline constexpr std::size_t kEmblem = 16;
inline constexpr std::size_t kFieldCount = 17;

// The number of options of each field.
inline constexpr std::array<std::uint8_t, kFieldCount> kRadix = {3,  2,  4, 8, 12, 6,  6, 8, 16,
                                                                 14, 12, 3, 8, 16, 16, 8, 25};

// A knight's looks: the helmet flag (0 or 1) and one option index per field.
struct Looks {
  std::uint8_t helmet = 0;
  std::array<std::uint8_t, kFieldCount> fields{};
  friend bool operator==(const Looks&, const Looks&) = default;
};

// The option names of a field, in index order; the two colour fields name the palette colours. A field
// past the last stops the program.
std::span<const std::string_view> field_options(std::size_t field);

// One colour of the arms palette.
struct PaletteColour {
  std::string_view name;
  std::uint32_t rgb;  // 0xRRGGBB
};

// The 16 colours of the arms palette.
std::span<const PaletteColour, 16> arms_palette();

// The swatch colour (0xRRGGBB) of each of the 14 hair colours, in option order.
std::span<const std::uint32_t, 14> hair_colour_swatches();

// Palette indices of the two colours a failed contrast search falls back to.
inline constexpr std::uint8_t kWhite = 0;
inline constexpr std::uint8_t kBlack = 5;

// The least contrast two arms colours should have; below it the creator warns and the drawn looks redraw.
inline constexpr double kLeastContrast = 0.12;

// The warning shown when the two colours are hard to tell apart, and when they are one and the same.
inline constexpr std::string_view kLowContrastWarning =
    "Your two colours are hard to tell apart: from a distance your arms will look like one colour.";
inline constexpr std::string_view kSameColourWarning = "Both colours are the same: your arms will be all one colour.";

// The 26 characters of a looks code.
using LooksCode = std::array<char, 26>;

// Encodes looks: URL-safe Base64 without padding of the version byte 1, the 17 fields (each reduced modulo
// its number of options) and the helmet flag.
LooksCode looks_code(const Looks& looks);

// The code as text.
std::string_view looks_code_str(const LooksCode& code);

// Reads a looks code; nothing when it is not exactly 26 characters of the alphabet, its last character
// carries stray low bits, the version is not 1, a field is past its options or the helmet flag is not 0
// or 1.
std::optional<Looks> parse_looks_code(std::string_view text);

// The relative-luminance difference of two palette colours (indices taken modulo 16).
double colour_contrast(std::uint8_t a, std::uint8_t b);

// The relative luminance of a palette colour (index taken modulo 16).
double colour_luminance(std::uint8_t index);

// The creator's warning for a pair of arms colours: the same-colour text when the two are one colour, the
// low-contrast text when their contrast is below `kLeastContrast`, else nothing.
std::optional<std::string_view> contrast_warning(std::uint8_t a, std::uint8_t b);

// Looks drawn from a text (a knight's name): the same text always gives the same looks, the helmet off.
Looks looks_from_text(std::string_view text);
// The same draw from a 32-bit seed (`looks_from_text` seeds it with the text's hash): the creator's
// "Surprise me".
Looks looks_from_seed(std::uint32_t seed);

}  // namespace ov_rules::looks
