/*
 * Rebuilds a list by merging three runs that each ascend by id: the baseline's records, the
 * removed ids and the changed records. Because each run is walked once and in step with the
 * others, the output ascends without a sort. A fault can leave the output partly filled, so it is
 * usable only after success.
 */
#include "ov_sim/net/replica/keyed_list.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"

#include <array>
#include <expected>
#include <limits>

namespace ov_sim::net::replica {

namespace {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;
using ov_net::codec::DecodeError;

// Appends baseline record `at` to `out`, each field advanced by its rate.
void carry_keyed_record(const KeyedList& baseline, std::size_t at, std::span<const std::int64_t> rates,
                        std::uint32_t tick_delta, KeyedList& out) {
  // `out` must be another list than `baseline`, since growing it could move the storage `from`
  // views, and its width must already be set. With value 100, rate 3 and 5 ticks the field becomes
  // 115. Fields past the end of `rates` stay as they are.
  out.ids.push_back(baseline.ids[at]);
  const std::span<const std::int64_t> from = baseline.record(at);
  for (std::uint32_t i = 0; i < out.width; ++i) {
    const std::int64_t rate = i < rates.size() ? rates[i] : 0;
    out.fields.push_back(advance_by_rate(from[i], rate, tick_delta));
  }
}

}  // namespace

// Only the width is checked; keeping the ids ascending is up to the caller.
void KeyedList::push(std::uint32_t id, std::span<const std::int64_t> values) {
  if (values.size() != width) ov_base::fatal("a keyed record of {} fields in a list {} wide", values.size(), width);
  ids.push_back(id);
  fields.insert(fields.end(), values.begin(), values.end());
}

// From −1, steps 4 and 4 give ids 3 and 7. Callers take a step of 0 as the end mark before coming
// here, which keeps the ids strictly ascending.
Decoded<std::uint32_t> step_list_id(std::int64_t& running, std::uint64_t step) {
  constexpr std::int64_t kLastId = std::numeric_limits<std::uint32_t>::max();
  // This range keeps `kLastId - running` between 0 and 2^32, so the cast to unsigned below is
  // exact.
  if (running < -1 || running > kLastId) ov_base::fatal("a list id run at {}", running);
  // The room to the last id is taken before the sum: a step of up to 2^63 − 1 on top of the running id would
  // pass the i64 range. A step negative as i64 is past any room, so the one test refuses it too.
  if (step > static_cast<std::uint64_t>(kLastId - running)) return std::unexpected(DecodeError::BadValue);
  running += static_cast<std::int64_t>(step);
  return static_cast<std::uint32_t>(running);
}

Decoded<void> read_removed_ids(Cursor& c, std::vector<std::uint32_t>& removed) {
  removed.clear();
  std::int64_t running = -1;
  while (true) {
    OV_TRY(const std::uint64_t step, ov_net::codec::read_varint_u64(c));
    if (step == 0) return {};
    OV_TRY(const std::uint32_t id, step_list_id(running, step));
    removed.push_back(id);
  }
}

Decoded<void> read_keyed_list(Cursor& c, const KeyedList& baseline, ListShape shape, std::uint32_t tick_delta,
                              std::vector<std::uint32_t>& removed_ids, KeyedList& out) {
  // An empty baseline may have any width, as a fresh list has width 0. The limit on the width also
  // keeps the mask shift below 64 bits and the fields inside the `values` array.
  if (shape.width > kMaxListFields || baseline.fields.size() != baseline.ids.size() * baseline.width ||
      (!baseline.empty() && baseline.width != shape.width)) {
    ov_base::fatal("a keyed list read {} wide against a baseline {} wide", shape.width, baseline.width);
  }
  out.width = shape.width;
  OV_CHECK(read_removed_ids(c, removed_ids));
  RemovedCursor removed{removed_ids};
  std::size_t next = 0;
  const auto id_at = [&](std::size_t i) { return baseline.ids[i]; };
  const auto keep = [&](std::size_t at) { carry_keyed_record(baseline, at, shape.rates, tick_delta, out); };
  // One bit per field: a width of 3 gives 7.
  const std::uint64_t mask_limit = (std::uint64_t{1} << shape.width) - 1;
  std::int64_t running = -1;
  while (true) {
    OV_TRY(const std::uint64_t step, ov_net::codec::read_varint_u64(c));
    if (step == 0) break;
    OV_TRY(const std::uint32_t id, step_list_id(running, step));
    // Carries the baseline records below `id` first, which keeps `out` ascending. With baseline
    // ids 2, 5, 9 and a changed 5, it appends 2 and leaves `next` on 5.
    carry_sorted(removed, next, baseline.size(), id_at, true, id, keep);
    std::array<std::int64_t, kMaxListFields> values{};
    // A re-sent record starts from the baseline's even when its id was also removed.
    if (next < baseline.size() && baseline.ids[next] == id) {
      const std::span<const std::int64_t> from = baseline.record(next);
      for (std::uint32_t i = 0; i < shape.width; ++i) {
        values[i] = advance_by_rate(from[i], i < shape.rates.size() ? shape.rates[i] : 0, tick_delta);
      }
      // Steps past the replaced record; otherwise a later walk would append it a second time.
      ++next;
    }
    OV_TRY(const std::uint64_t mask, ov_net::codec::read_varint_u64(c));
    // The loop below would skip bits past the width, and their differences would then be read as
    // the next id step.
    if (mask > mask_limit) return std::unexpected(DecodeError::BadValue);
    for (std::uint32_t i = 0; i < shape.width; ++i) {
      if ((mask & (std::uint64_t{1} << i)) == 0) continue;
      OV_TRY(const std::int64_t difference, ov_net::codec::read_varint_i64(c));
      // A delta of 1 makes this a plain addition that wraps instead of overflowing. A field of 100
      // with rate 3 over 5 ticks and a difference of −2 ends at 113.
      values[i] = advance_by_rate(values[i], difference, 1);
    }
    out.ids.push_back(id);
    out.fields.insert(out.fields.end(), values.begin(), values.begin() + shape.width);
    // Checked for each record so that a long run of changes is stopped early; the final walk can
    // add more, hence the second check.
    if (out.size() > kMaxListRecords) return std::unexpected(DecodeError::TooLong);
  }
  // Unbounded, so the 0 passed as bound is not used.
  carry_sorted(removed, next, baseline.size(), id_at, false, 0, keep);
  if (out.size() > kMaxListRecords) return std::unexpected(DecodeError::TooLong);
  return {};
}

Decoded<std::uint32_t> read_id_range(Cursor& c, std::vector<std::uint32_t>& ids) {
  ids.clear();
  OV_TRY(const std::uint32_t total, ov_net::codec::read_varint_u32(c));
  OV_TRY(const std::uint32_t known, ov_net::codec::read_varint_u32(c));
  // The order matters: with `known` above `total` the unsigned subtraction would wrap.
  if (total < known || total - known > kMaxRangeIds) return std::unexpected(DecodeError::BadValue);
  const std::uint32_t count = total - known;
  // Every id takes at least one byte: a count the bytes left cannot hold is refused before the array grows.
  if (count > c.remaining) return std::unexpected(DecodeError::Truncated);
  ids.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // These are whole ids, not steps, and neither their order nor repeats are checked.
    OV_TRY(const std::uint32_t id, ov_net::codec::read_varint_u32(c));
    ids.push_back(id);
  }
  // With total 10 and known 7, three ids are read and 10 is returned.
  return total;
}

}  // namespace ov_sim::net::replica
