/*
 * Feeds a settling plan into a digest in a fixed order. The overload for a whole set writes its
 * counts and presence marks and calls the record overload for each record that is there. A pinned
 * digest rests on this order.
 */
#include "ov_buildings/testing/settle_digest.hpp"

#include <cstdint>
#include <optional>

namespace ov_buildings::testing {

using ov_base::testing::Digest;

void add(Digest& d, const settle::BuildingSettle& r) {
  for (const auto& offsets : r.noise_offsets) add(d, offsets);
  add(d, r.centre);
  add(d, r.axis);
  add(d, r.lean);
  add(d, r.frame);
  add(d, r.placement.linear);
  add(d, r.placement.translation);
  add(d, r.inverse);
  add(d, r.min);
  add(d, r.max);
  for (const double v :
       {r.base, r.eave, r.ridge, r.half_length, r.half_width, r.wall_line, r.taper, r.sag, r.eaves_amp, r.body_amp})
    d.number(v);
  // The style goes in as its number, so renumbering the enum changes the digests.
  d.word(static_cast<std::uint8_t>(r.style));
  for (const bool a : r.attached) d.present(a);
}

void add(Digest& d, const settle::SettleSet& set) {
  d.word(set.records.size());
  for (const std::optional<settle::BuildingSettle>& r : set.records) {
    // An absent record still leaves its mark, so its position counts.
    d.present(r.has_value());
    if (r) add(d, *r);
  }
  d.word(set.intervals.size());
  for (const settle::SettleInterval& i : set.intervals) {
    d.number(i.start);
    d.number(i.end);
    d.word(i.frame);
  }
}

}  // namespace ov_buildings::testing
