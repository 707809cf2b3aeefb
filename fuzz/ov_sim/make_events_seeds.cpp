// Writes seed inputs for events_fuzz: for every kind, an entry run (first byte 1) of three drawn events, and
// sections (first byte 0) of groups of mixed kinds at several ages.
//   make_events_seeds <folder>
#include "ov_sim/events.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/testing/sample_events.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both head bytes are written for either form, so the event bytes start at offset 2 even in an
// entry run, where the second byte is just 0.
void save(const std::string& path, std::uint8_t pick, std::uint8_t second, const ov_net::codec::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  const char head[2] = {static_cast<char>(pick), static_cast<char>(second)};
  out.write(head, 2);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_events_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (std::uint32_t kind = 0; kind < ov_sim::events::kEventKindCount; ++kind) {
    ov_net::codec::Bytes entries;
    // The draw is seeded with seed + kind, so kind 0 uses 1 to 3 and kind 1 uses 2 to 4. The three
    // events are appended to one buffer, back to back.
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      ov_sim::net::replica::write_event(entries,
                                        ov_sim::testing::sample_event(static_cast<std::uint8_t>(kind), seed + kind));
    }
    save(folder + "/entries_" + std::to_string(kind), 1, 0, entries);
  }
  for (std::uint32_t s = 0; s < 6; ++s) {
    std::vector<std::vector<ov_sim::events::Event>> ticks(3);
    for (std::uint32_t i = 0; i < 12; ++i) {
      // Twelve events are dealt in turn to three groups, four each. The kinds step by 9 and wrap
      // at 105: section 5 starts 85, 94, 103, 7. Within a section no kind repeats.
      ticks[i % 3].push_back(ov_sim::testing::sample_event(static_cast<std::uint8_t>((s * 17 + i * 9) % 105), s * 100 + i));
    }
    std::vector<ov_host::snapshot::EventGroup> groups;
    // The groups lie s ticks apart, newest first: section 0 puts all three at 1000, section 5 at
    // 1000, 995 and 990.
    for (std::uint32_t g = 0; g < 3; ++g) groups.push_back({1000 - g * s, ticks[g]});
    ov_net::codec::Bytes section;
    ov_host::snapshot::write_event_groups(section, 1000, groups);
    // The second byte peaks at 250 for section 5, so it still fits; a seventh section would wrap.
    save(folder + "/section_" + std::to_string(s), 0, static_cast<std::uint8_t>(s * 50), section);
  }
  return 0;
}
