/*
 * Makes an event by running the replica's own field description over an empty struct, with a
 * filler that writes random values where a reader would take them off the wire. The runtime kind
 * is first turned into a C++ type, and the description then calls the filler's method for each
 * field's form. All draws come from one generator in field order, so adding or removing a draw in
 * one method shifts the values of the fields after it.
 */
#include "ov_sim/testing/sample_events.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/net/replica/event_fields.hpp"
#include "ov_sim/net/replica/event_wire.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::testing {

namespace {

namespace fields = net::replica::event_fields;

// Fills an event's fields with values the wire can carry, drawn from a seeded generator: every id non-zero,
// every choice and enumeration below its bound, every float exact in an f32, every list short.
class SampleFiller : public fields::Compounds<SampleFiller> {
 public:
  explicit SampleFiller(std::uint32_t seed) : rng_(seed) {}

  void id(std::uint32_t& v) { v = 1 + rng_.index(1U << 20); }
  void id(std::int32_t& v) { v = static_cast<std::int32_t>(1 + rng_.index(1U << 20)); }
  // Half the draws stay below 200 and the rest span all 32 bits, so small and huge numbers both
  // turn up.
  void u32(std::uint32_t& v) { v = rng_.index(2) == 0 ? rng_.index(200) : rng_.next_u32(); }
  void u8(std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_.index(256)); }
  void flag(std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_.index(2)); }
  void choice(std::uint32_t n, std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_.index(n)); }
  void enumeration(std::uint32_t n, std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_.index(n)); }
  // Gives -1562.5 to 1562.5 in steps of 1/64. The numerator needs at most 17 bits and an f32 holds
  // 24, so no value is rounded.
  void f32(double& v) { v = (static_cast<double>(rng_.index(200001)) - 100000.0) / 64.0; }

  // Zero stands for no id, which is why `id` starts from 1.
  void opt_id(std::uint32_t& v) {
    v = 0;
    if (coin()) id(v);
  }
  void opt_u32(std::optional<std::uint32_t>& v) {
    v.reset();
    if (!coin()) return;
    std::uint32_t value = 0;
    u32(value);
    v = value;
  }
  void opt_f32(std::optional<double>& v) {
    v.reset();
    if (!coin()) return;
    double value = 0.0;
    f32(value);
    v = value;
  }
  void opt_choice(std::uint32_t n, std::optional<std::uint8_t>& v, ov_net::codec::DecodeError) {
    v.reset();
    if (!coin()) return;
    std::uint8_t value = 0;
    choice(n, value);
    v = value;
  }
  // 255 stands for none, so `n` must not exceed 255 or a drawn value could be mistaken for it.
  void opt_enumeration(std::uint32_t n, std::uint8_t& v) {
    v = 255;
    if (coin()) enumeration(n, v);
  }

  // Joins up to five pieces, some with multi-byte UTF-8 characters, so the byte length can differ
  // from the character count. The bound 8 must match the size of `kPieces`.
  void text(std::string& v) {
    static constexpr std::string_view kPieces[] = {"Thornwick", " ", "é", "—", "ale", "", "Grünwald", "x"};
    v.clear();
    const std::uint32_t n = rng_.index(6);
    for (std::uint32_t i = 0; i < n; ++i) v += kPieces[rng_.index(8)];
  }
  void opt_text(std::optional<std::string>& v) {
    v.reset();
    if (!coin()) return;
    std::string value;
    text(value);
    v = std::move(value);
  }
  void title(std::string_view& v) {
    const std::uint32_t pick = rng_.index(92);
    if (pick == 90) {
      v = ov_rules::progress::title_text(0, 0);
    } else if (pick == 91) {
      v = ov_sim::net::replica::find_title("").value();
    } else {
      // Picks 0 to 89 cover 15 groups of 6: pick 47 gives group 8, entry 5.
      v = ov_rules::progress::title_text(static_cast<std::uint8_t>(1 + pick / 6), static_cast<std::uint8_t>(pick % 6));
    }
  }
  void line(std::optional<std::string_view>& v) {
    // Static, because the event keeps only a view of the line and outlives the filler.
    static constexpr std::string_view kLines[] = {"After them!", "Halt!", "", "Good day to you."};
    v.reset();
    if (coin()) v = kLines[rng_.index(4)];
  }

  void ids(std::vector<std::uint32_t>& v) {
    v.resize(rng_.index(5));
    for (std::uint32_t& value : v) id(value);
  }
  void bytes(std::vector<std::uint8_t>& v) {
    v.resize(rng_.index(5));
    for (std::uint8_t& value : v) u8(value);
  }
  void item_amounts(std::vector<std::pair<std::uint8_t, std::uint32_t>>& v) {
    v.resize(rng_.index(4));
    for (auto& [kind, amount] : v) {
      item(kind);
      u32(amount);
    }
  }

  void state7(std::uint8_t& v) { v = static_cast<std::uint8_t>(rng_.index(7)); }
  // Variant 3 carries both a spell and a number, 4 only a spell, 5 only a number. What a variant
  // does not carry stays zero.
  void pick7(std::uint8_t& variant, std::uint8_t& spell, std::uint32_t& number) {
    variant = static_cast<std::uint8_t>(rng_.index(7));
    spell = 0;
    number = 0;
    if (variant == 3 || variant == 4) spell = static_cast<std::uint8_t>(rng_.index(6));
    if (variant == 3 || variant == 5) u32(number);
  }

 private:
  bool coin() { return rng_.index(2) == 1; }

  ov_base::Mulberry32 rng_;
};

}  // namespace

events::Event sample_event(std::uint8_t kind, std::uint32_t seed) {
  if (kind >= events::kEventKindCount) ov_base::fatal("no event kind {}", kind);
  return fields::with_event_type<events::Event>(kind, [seed]<class E>() {
    E value{};
    // A fresh filler for each call makes the same kind and seed give the same event.
    SampleFiller filler(seed);
    fields::describe(filler, value);
    return events::Event(value);
  });
}

}  // namespace ov_sim::testing
