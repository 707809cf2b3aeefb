// Fuzzes the keyed delta lists: the input's first byte picks a record width (0 to 18) and whether field 0
// moves by a rate; a list is read against an empty base, a second one against that (the fuzzed base), and the
// rest of the input is read as id ranges. Every list that decodes must be strictly ascending with whole
// records and within its bound; every range that decodes must hold exactly its new ids.
#include "ov_base/fatal.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

namespace replica = ov_sim::net::replica;

void check_list(const replica::KeyedList& list, std::uint32_t width) {
  if (list.width != width || list.fields.size() != list.ids.size() * width) ov_base::fatal("a list of broken records");
  if (list.size() > replica::kMaxListRecords) ov_base::fatal("a list of {} records", list.size());
  for (std::size_t i = 1; i < list.ids.size(); ++i) {
    if (list.ids[i - 1] >= list.ids[i]) ov_base::fatal("a list out of id order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t width = (data[0] & 0x7F) % (replica::kMaxListFields + 1);
  static const std::array<std::int64_t, replica::kMaxListFields> kRates{100, 0, 1};
  const replica::ListShape shape{width, (data[0] & 0x80) != 0 ? std::span<const std::int64_t>(kRates).first(width)
                                                               : std::span<const std::int64_t>()};
  const std::uint32_t delta = data[1] * 977U;
  ov_net::codec::Cursor c(std::span(data + 2, size - 2));
  static std::vector<std::uint32_t> removed;
  static replica::KeyedList empty;
  static replica::KeyedList base;
  static replica::KeyedList next;
  static std::vector<std::uint32_t> ids;
  empty.width = width;
  base.clear();
  next.clear();
  if (!replica::read_keyed_list(c, empty, shape, delta, removed, base)) return 0;
  check_list(base, width);
  if (!replica::read_keyed_list(c, base, shape, delta, removed, next)) return 0;
  check_list(next, width);
  while (!c.empty()) {
    const std::uint64_t before = c.remaining;
    const auto total = replica::read_id_range(c, ids);
    if (!total) break;
    if (ids.size() > *total || ids.size() > replica::kMaxRangeIds || before - c.remaining < 2 + ids.size()) {
      ov_base::fatal("a range of {} ids from {} bytes", ids.size(), before - c.remaining);
    }
  }
  return 0;
}
