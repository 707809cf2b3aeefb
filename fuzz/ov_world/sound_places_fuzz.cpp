// Any text read as a sound places file gives records whose chunk lists index them exactly once each, filed
// under the chunk of the record's own position, in file order.
#include "ov_base/utf8.hpp"
#include "ov_world/sound_places.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <class Record>
void check(const std::vector<Record>& records, const ov_world::sound_places::ChunkLists& lists) {
  std::size_t filed = 0;
  for (const auto& [coord, indices] : lists) {
    for (std::size_t k = 0; k < indices.size(); ++k) {
      if (indices[k] >= records.size()) std::abort();
      if (k > 0 && indices[k] <= indices[k - 1]) std::abort();
      const Record& r = records[indices[k]];
      if (!(ov_world::ChunkCoord::containing(r.x, r.z) == coord)) std::abort();
    }
    filed += indices.size();
  }
  if (filed != records.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const ov_world::sound_places::SoundPlaces places = ov_world::sound_places::parse_sound_places(text);
  for (const auto& e : places.emitters) {
    if (e.kind >= 7) std::abort();
  }
  check(places.emitters, places.emitters_by_chunk);
  check(places.braziers, places.braziers_by_chunk);
  return 0;
}
