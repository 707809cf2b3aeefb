// The realm decoder on any inflated body: the input is wrapped into a realm file (stored DEFLATE blocks,
// so every input byte reaches the section readers unchanged) and decoded. A decoded record is walked along
// every link the checks promise, so a link they let through shows up as an out-of-bounds read.
#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> stored_realm_file(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> file = {'O', 'V', 'R', 'M', 1, 0, 0, 0};
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
  file.insert(file.end(), 4, 0);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(body.size() - at, 65535);
    const bool last = at + n == body.size();
    file.push_back(last ? 1 : 0);
    file.push_back(static_cast<std::uint8_t>(n & 0xFF));
    file.push_back(static_cast<std::uint8_t>(n >> 8));
    file.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    file.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    file.insert(file.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < body.size());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = stored_realm_file(std::span<const std::uint8_t>(data, size));
  const auto realm = ov_realm::decode::decode_realm(file);
  if (!realm) {
    if (realm.error().empty() || realm.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const ov_realm::Realm& r = *realm;
  for (std::uint32_t p = 0; p < r.places.size(); ++p) {
    for (const auto& b : ov_realm::buildings_of(r, p)) {
      if (const auto inside = ov_realm::interior_of(r, b)) {
        if (inside->graph->offsets.size() != inside->graph->nodes.size() + 1) std::abort();
      }
    }
    if (r.nets.at(p).offsets.back() != r.nets[p].neighbours.size()) std::abort();
    for (const std::uint32_t k : r.places_persons.at(p)) (void)r.persons.at(k);
  }
  for (const auto& person : r.persons) (void)r.households.at(person.household).members.size();
  for (const auto& household : r.households) {
    for (const std::uint32_t m : household.members) (void)r.persons.at(m).id;
  }
  for (std::uint32_t n = 0; n < r.way_graph.nodes.size(); ++n) {
    for (const std::uint32_t t : ov_realm::way_neighbours(r, n)) (void)r.way_nodes.at(t).first;
    (void)r.way_graph.nodes.at(r.way_nodes.at(n).first);
  }
  (void)ov_realm::level_at(r, 12.5, -7.25);
  (void)ov_realm::near_walls(r, 12.5, -7.25);
  (void)ov_realm::places_at(r, 0, 0, 100);
  (void)r.words();
  return 0;
}
