/*
 * Holds the breed tables of the farm kinds and turns a kind, a breed number and a seed into one
 * beast's looks. BREEDS chooses the table, farm_looks picks a row and rolls its values from one
 * random stream, and harness_motion stores the result in a FarmBeast. The order of the draws is
 * part of the result: adding, dropping or moving one changes the looks that existing seeds give
 * from that point on. The same goes for the length and order of the tables, since rows and colours
 * are chosen by index.
 */
#include "ov_anim/farm.hpp"

#include "ov_base/math.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::farm {

namespace {

using C = std::uint32_t;
using F = FeatureChance;
using P = PatternWeight;

// Sheep.
constexpr C kSpaelCoats[] = {0xE8E2D0, 0xE2DCCB, 0xD8D0BC, 0xBCB4A4, 0x8A7A68, 0x6A5444, 0x3C3430};
constexpr C kSpaelSeconds[] = {0xD8CCB8, 0x5A4A3C};
constexpr F kSpaelFeatures[] = {{0x4, 0.25f}, {0x8, 0.2f}};
constexpr P kSpaelPatterns[] = {{0, 0.55f}, {3, 0.45f}};
constexpr C kWhitefaceCoats[] = {0xEEE8D6, 0xE6DFCA, 0xF2ECDC};
constexpr C kWhitefaceSeconds[] = {0xE8DCC8};
// A single weight of 1 gives pattern 0 for any draw below 1. A breed using it still spends its
// pattern draw, so the draws after it keep their places.
constexpr P kPlain[] = {{0, 1.0f}};
constexpr C kBlackfaceCoats[] = {0xD6CFBE, 0xCCC4B2, 0xDCD4C2};
constexpr C kBlackfaceSeconds[] = {0x2A2422, 0x3A3230};
constexpr F kBlackfaceFeatures[] = {{0x80, 0.2f}};
constexpr P kBlackfacePatterns[] = {{3, 0.8f}, {0, 0.2f}};
// Cattle.
constexpr C kRedCoats[] = {0x8A3E22, 0x7A3620, 0x9A4A28, 0x6E301C};
constexpr C kRedSeconds[] = {0xECE4D6};
constexpr F kRedFeatures[] = {{0x4, 0.35f}, {0x10, 0.4f}, {0x80, 0.2f}, {0x8, 0.15f}};
constexpr P kRedPatterns[] = {{1, 0.6f}, {0, 0.25f}, {2, 0.15f}};
constexpr C kPiedCoats[] = {0x2A2624, 0x7A3A22, 0x3A302A};
constexpr C kPiedSeconds[] = {0xF0ECE2, 0xE6E0D4};
constexpr F kPiedFeatures[] = {{0x4, 0.3f}, {0x8, 0.5f}};
constexpr P kPiedPatterns[] = {{1, 0.5f}, {0, 0.5f}};
constexpr C kDunCattleCoats[] = {0xA88A62, 0x9A8466, 0xB49A72, 0x8C8478};
constexpr C kDunCattleSeconds[] = {0x4A3A2C};
constexpr F kDunCattleFeatures[] = {{0x8, 0.3f}};
constexpr P kDunCattlePatterns[] = {{1, 0.7f}, {2, 0.2f}, {0, 0.1f}};
constexpr C kBlackCattleCoats[] = {0x24201E, 0x2C2622, 0x1E1C1A};
constexpr C kBlackCattleSeconds[] = {0xEEEAE0};
constexpr F kBlackCattleFeatures[] = {{0x1, 0.35f}, {0x4, 0.1f}};
constexpr P kBlackCattlePatterns[] = {{0, 0.55f}, {1, 0.45f}};
// Goat.
constexpr C kHillCoats[] = {0xD8CDB6, 0xE8E2D2, 0x8A6A4A, 0x5A4636, 0x2E2826, 0xB09070};
constexpr C kHillSeconds[] = {0x2A2420, 0xECE6D8};
constexpr F kHillFeatures[] = {{0x40, 0.4f}, {0x4, 0.3f}, {0x8, 0.35f}, {0x2, 0.25f}};
constexpr P kHillPatterns[] = {{4, 0.85f}, {0, 0.15f}};
// Pig.
constexpr C kPinkCoats[] = {0xE0A894, 0xD8A08C, 0xE8B4A0};
constexpr C kPinkSeconds[] = {0x3A302C};
constexpr F kPinkFeatures[] = {{0x2, 0.3f}};
constexpr C kSaddlebackCoats[] = {0x2A2422, 0x302824};
constexpr C kSaddlebackSeconds[] = {0xE6D6CC};
constexpr C kSandyCoats[] = {0xC08A5A, 0xB07A4A, 0xA86E44};
constexpr C kSandySeconds[] = {0x5A3A24};
constexpr F kSandyFeatures[] = {{0x2, 0.4f}};
// Ox and draught ox.
constexpr C kOxCoats[] = {0x8A3E22, 0x6E5A48, 0x9C8462, 0x3A302A, 0xB8A888};
constexpr C kOxSeconds[] = {0xECE4D6};
constexpr F kOxFeatures[] = {{0x4, 0.3f}, {0x10, 0.3f}, {0x2, 0.25f}};
constexpr P kOxPatterns[] = {{2, 0.7f}, {1, 0.3f}};
constexpr C kDraughtCoats[] = {0x5A3A24, 0x2A2220, 0x8A6A4A, 0x7A7068, 0x6A4A2E};
constexpr C kDraughtSeconds[] = {0xECE6DA};
constexpr F kDraughtFeatures[] = {{0x80, 0.5f}, {0x8, 0.6f}};
// Dog.
constexpr C kCollieCoats[] = {0x2A2422, 0x5A3A24, 0x6A6058};
constexpr C kCollieSeconds[] = {0xECE6DA};
constexpr F kCollieFeatures[] = {{0x8, 0.7f}};
// Farm horse.
constexpr C kDunHorseCoats[] = {0xC8AA7A, 0xBCA070, 0xD2B88A, 0xB09068};
constexpr C kDunHorseSeconds[] = {0x2E2622, 0x3A302A};
constexpr F kDunHorseFeatures[] = {{0x8, 0.5f}};
constexpr C kBayCoats[] = {0x7A4A2A, 0x6A3C22, 0x8A5430, 0x5A3420};
constexpr C kBaySeconds[] = {0x1E1A18, 0x2A2220};
constexpr C kChestnutCoats[] = {0x9A5A2A, 0x8A4A22, 0xA86A3A};
constexpr C kChestnutSeconds[] = {0xD8B888, 0x7A3E1C, 0x6A3418};
constexpr C kGreyCoats[] = {0xC4C0B8, 0xD8D4CC, 0xA8A49C, 0x8E8A84};
constexpr C kGreySeconds[] = {0x5A5650, 0xE8E4DC};
constexpr F kGreyFeatures[] = {{0x2, 0.4f}};
constexpr C kBlackHorseCoats[] = {0x2A2624, 0x221E1C};
constexpr C kBlackHorseSeconds[] = {0x161412};
// Hen and chick.
constexpr C kYardCoats[] = {0x8A4E24, 0x9A5A2A, 0xECE6D8, 0x2A2622, 0xC09460, 0x7A726A};
constexpr C kYardSeconds[] = {0x2A221E, 0xE8E0D0, 0x5A3A20};
constexpr F kYardFeatures[] = {{0x2, 0.35f}};
constexpr C kChickCoats[] = {0xE8D070, 0xF0DC84, 0xD8B868, 0x9A7444, 0x4A3E34};
constexpr C kChickSeconds[] = {0x6A4A2A, 0x3A2E24};
constexpr F kChickFeatures[] = {{0x40, 0.4f}};

// A breed without optional features makes no feature draws, so its pattern, size, extra and
// variation come earlier in the stream than they do for a breed that has some.
constexpr std::span<const F> kNoFeatures{};

// Each row follows the member order of Breed; its last four values are size_min, size_max,
// base_features and extra_chance. Row order matters as well, because breed numbers index it: 0 is
// spael, 1 whiteface, 2 blackface, and 3 is spael again.
const Breed kSheep[] = {
    {"spael", kSpaelCoats, kSpaelSeconds, kSpaelFeatures, kSpaelPatterns, 0.86f, 1.06f, 0x0, 0.0f},
    {"whiteface", kWhitefaceCoats, kWhitefaceSeconds, kNoFeatures, kPlain, 0.95f, 1.12f, 0xC, 0.0f},
    {"blackface", kBlackfaceCoats, kBlackfaceSeconds, kBlackfaceFeatures, kBlackfacePatterns, 0.9f, 1.04f, 0xC,
     0.0f},
};
const Breed kCattle[] = {
    {"red", kRedCoats, kRedSeconds, kRedFeatures, kRedPatterns, 0.9f, 1.06f, 0x0, 0.25f},
    {"pied", kPiedCoats, kPiedSeconds, kPiedFeatures, kPiedPatterns, 0.92f, 1.08f, 0x2, 0.25f},
    {"dun", kDunCattleCoats, kDunCattleSeconds, kDunCattleFeatures, kDunCattlePatterns, 0.88f, 1.02f, 0x40, 0.35f},
    {"black", kBlackCattleCoats, kBlackCattleSeconds, kBlackCattleFeatures, kBlackCattlePatterns, 0.9f, 1.06f, 0x0,
     0.2f},
};
const Breed kGoat[] = {{"hill", kHillCoats, kHillSeconds, kHillFeatures, kHillPatterns, 0.85f, 1.08f, 0x0, 0.4f}};
const Breed kPig[] = {
    {"pink", kPinkCoats, kPinkSeconds, kPinkFeatures, kPlain, 0.85f, 1.1f, 0x0, 0.0f},
    {"saddleback", kSaddlebackCoats, kSaddlebackSeconds, kNoFeatures, kPlain, 0.9f, 1.1f, 0x20, 0.0f},
    {"sandy", kSandyCoats, kSandySeconds, kSandyFeatures, kPlain, 0.85f, 1.05f, 0x0, 0.0f},
};
const Breed kOx[] = {{"ox", kOxCoats, kOxSeconds, kOxFeatures, kOxPatterns, 0.95f, 1.08f, 0x0, 0.3f}};
const Breed kDraughtOx[] = {
    {"draught", kDraughtCoats, kDraughtSeconds, kDraughtFeatures, kPlain, 0.95f, 1.05f, 0x0, 0.0f}};
const Breed kDog[] = {{"collie", kCollieCoats, kCollieSeconds, kCollieFeatures, kPlain, 0.9f, 1.08f, 0x90, 0.0f}};
const Breed kFarmHorse[] = {
    {"dun", kDunHorseCoats, kDunHorseSeconds, kDunHorseFeatures, kPlain, 0.9f, 1.0f, 0x140, 0.0f},
    {"bay", kBayCoats, kBaySeconds, kNoFeatures, kPlain, 0.95f, 1.06f, 0x108, 0.0f},
    {"chestnut", kChestnutCoats, kChestnutSeconds, kNoFeatures, kPlain, 0.94f, 1.05f, 0x100, 0.0f},
    {"grey", kGreyCoats, kGreySeconds, kGreyFeatures, kPlain, 0.94f, 1.05f, 0x100, 0.0f},
    {"black", kBlackHorseCoats, kBlackHorseSeconds, kNoFeatures, kPlain, 0.95f, 1.06f, 0x100, 0.0f},
};
const Breed kHen[] = {{"yard", kYardCoats, kYardSeconds, kYardFeatures, kPlain, 0.88f, 1.1f, 0x100, 0.0f}};
const Breed kChick[] = {{"chick", kChickCoats, kChickSeconds, kChickFeatures, kPlain, 0.85f, 1.15f, 0x0, 0.0f}};

// Scales each channel by c, which must not be negative, and rounds to nearest. The cap at 255
// comes before the shift, because a larger value would spill into the neighbouring channel: 0xEE
// is 238, and 238 × 1.08 = 257.04 becomes 255.
std::uint32_t brighten(std::uint32_t colour, double c) {
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const double v = static_cast<double>((colour >> shift) & 0xFFu);
    const double scaled = std::min(std::floor(v * c + 0.5), 255.0);
    out |= static_cast<std::uint32_t>(scaled) << shift;
  }
  return out;
}

// floor(n·u), below n.
std::size_t pick(std::size_t n, double u) {
  // n must be at least 1, since n - 1 wraps round for zero. With seven coats a draw of 0.5 gives
  // 3.5 and so index 3; the upper limit keeps the index valid even if the product rounds up to n.
  return std::min(static_cast<std::size_t>(static_cast<double>(n) * u), n - 1);
}

}  // namespace

// The spans point at static tables, so they stay valid for the whole run. Kinds 9 to 13 get an
// empty span here; farm_looks maps them to their adults before it asks.
std::span<const Breed> BREEDS(std::uint8_t kind) {
  switch (kind) {
    case 0: return kSheep;
    case 1: return kCattle;
    case 2: return kGoat;
    case 3: return kPig;
    case 4: return kOx;
    case 5: return kDraughtOx;
    case 6: return kDog;
    case 7: return kFarmHorse;
    case 8: return kHen;
    case 14: return kChick;
    default: return {};
  }
}

FarmLooks farm_looks(std::uint8_t kind, std::uint32_t breed, std::uint32_t seed) {
  if (kind >= 9 && kind <= 13) {
    // Indexed by kind - 9, so kind 13 reads the last entry and becomes kind 7. Every entry is
    // below 9, which keeps the recursion one level deep.
    static constexpr std::array<std::uint8_t, 5> kAdult = {0, 1, 2, 3, 7};
    FarmLooks young = farm_looks(kAdult[kind - 9], breed, seed);
    // Narrows the spread around a smaller body: the spael range of 0.86 to 1.06 becomes 0.906 to
    // 1.026.
    young.size = (young.size - 0.85f) * 0.6f + 0.9f;
    young.pattern = 0;
    young.extra = 0;
    return young;
  }
  // Herd kinds come from realm files and snapshots: a kind without breeds draws the sheep's looks.
  std::span<const Breed> breeds = BREEDS(kind);
  // The fallback also keeps the modulo and the index below from working on an empty table.
  if (breeds.empty()) breeds = BREEDS(0);
  ov_base::Mulberry32 stream(seed == 0 ? 1u : seed);
  std::uint32_t chosen = breed;
  // The second draw happens only when the first is below 0.08, so a beast with a random breed has
  // its later draws moved on by one. The random breed may turn out to be the requested one.
  if (stream.next() < 0.08) chosen = static_cast<std::uint32_t>(pick(breeds.size(), stream.next()));
  const Breed& row = breeds[chosen % breeds.size()];
  FarmLooks out;
  out.breed_name = row.name;
  const std::size_t coat = pick(row.coats.size(), stream.next());
  // The factor runs from 0.92 up to 1.08, so a coat may come out darker or lighter than its table
  // entry.
  out.coat = brighten(row.coats[coat], 0.92 + 0.16 * stream.next());
  const std::size_t second = pick(row.seconds.size(), stream.next());
  out.second = brighten(row.seconds[second], 0.95 + 0.08 * stream.next());
  // Base features are present in every beast of the breed; the loop can add bits but never clears
  // one. Each optional feature costs one draw whether or not it is set.
  out.features = row.base_features;
  for (const FeatureChance& f : row.features) {
    if (stream.next() < static_cast<double>(f.chance)) out.features |= f.bit;
  }
  // One draw walks the weights, which are meant to sum to 1. For spael a draw of 0.7 passes the
  // first weight, leaving 0.15, and 0.45 exceeds that, so the pattern is 3. If rounding lets the
  // draw outlast the weights, the pattern stays 0.
  double left = stream.next();
  out.pattern = 0;
  for (const PatternWeight& p : row.patterns) {
    if (static_cast<double>(p.weight) > left) {
      out.pattern = p.code;
      break;
    }
    left -= static_cast<double>(p.weight);
  }
  out.size = static_cast<float>(static_cast<double>(row.size_min) +
                                static_cast<double>(row.size_max - row.size_min) * stream.next());
  // The comparison is strict, so a chance of 0 never sets the trait, yet the draw is still spent.
  out.extra = stream.next() < static_cast<double>(row.extra_chance) ? 1 : 0;
  out.variation = static_cast<float>(stream.next());
  return out;
}

// Writes every member of out, so a reused FarmBeast keeps nothing from before. The requested kind
// is stored and passed to the solver even where the looks came from an adult kind or from the
// sheep.
void harness_motion(FarmBeast& out, std::uint8_t kind, std::uint32_t id, std::uint32_t breed, std::uint32_t seed,
                    double now, bool harnessed) {
  const FarmLooks looks = farm_looks(kind, breed, seed);
  out.beast = beast::Beast(kind, looks.size, looks.variation);
  out.looks = looks;
  // The variation spreads the timers so that beasts made at the same moment don't fall due
  // together: at now = 100 and a variation of 0.5, timer_a is 124 and timer_b 101.5.
  out.timer_a = now + 4.0 + 40.0 * static_cast<double>(looks.variation);
  out.timer_b = now + 3.0 * static_cast<double>(looks.variation);
  out.id = id;
  out.pending = 0.0f;
  // Unsigned multiplication wraps, spreading neighbouring ids over 32 bits. Setting the lowest bit
  // keeps the result from being 0, even for id 0, at the price that two ids can share a hash.
  out.id_hash = (id * 0x9E3779B9u) | 1u;
  out.harnessed = harnessed ? 1 : 0;
  out.solved = 0;
  out.mode = 0;
  out.kind = kind;
}

}  // namespace ov_anim::farm

namespace ov_anim {

std::array<float, 6> coat_colours_linear(std::uint32_t coat, std::uint32_t second) {
  std::array<float, 6> out{};
  std::size_t i = 0;
  for (const std::uint32_t colour : {coat, second}) {
    for (const int shift : {16, 8, 0}) {
      const float c = static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
      // Below the threshold the curve is a straight line with slope 1 / 12.92. Byte 10 gives
      // 0.0392 and takes the line; byte 11 gives 0.0431 and takes the power.
      out[i++] = c < 0.04045f ? c * 0.07739938f
                              : static_cast<float>(ov_base::pow(static_cast<double>((c + 0.055f) / 1.055f), 2.4));
    }
  }
  return out;
}

}  // namespace ov_anim
