#include "ov_app/testing/sample_people.hpp"

#include "ov_base/fatal.hpp"
#include "ov_realm/testing/realm_writer.hpp"
#include "ov_rules/testing/people_town.hpp"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ov_app::testing {

ov_realm::Realm sample_people_realm() {
  ov_realm::Realm realm = *ov_rules::testing::town_realm();
  const auto text = [&](const char* s) {
    realm.strings.emplace_back(s);
    return static_cast<std::uint32_t>(realm.strings.size() - 1);
  };
  // The file's graph count takes four bytes a graph, which a graph of no nodes (three bytes) does not fill:
  // every empty indoor graph gets one lone node, reached from no entry, so that it walks as before.
  for (ov_realm::IndoorGraph& g : realm.indoor_graphs) {
    if (!g.nodes.empty()) continue;
    g.nodes.push_back({0, 0, 0});
    g.offsets = {0, 0};
  }
  ov_realm::RealmHeader& h = realm.header;
  h.name_a = text("Ombrevel");
  h.map_name = text("The Vale");
  // The square holds the town, the village 2 km east and the hamlet 3.5 km east.
  h.half_extent = 4096;
  h.centre = 0;
  h.centre_point = ov_realm::Point{0, 0};
  h.player_start = {kPeopleStartX, kPeopleStartZ, 0.0};
  h.horse_start = {kPeopleStartX - 2.5, kPeopleStartZ + 1.5, 0.0};
  // A flock of sheep with two lambs on a pasture north-east of the knight's start, in sight of it.
  ov_realm::Herd sheep;
  sheep.kind = 0;
  sheep.home_place = 0;
  sheep.count = 5;
  sheep.second_count = 2;
  sheep.extra = 0x5eed;
  sheep.area = {{kSheepX - 12, kSheepZ - 10}, {kSheepX + 12, kSheepZ - 10}, {kSheepX + 12, kSheepZ + 10},
                {kSheepX - 12, kSheepZ + 10}};
  sheep.anchor = {kSheepX, kSheepZ};
  sheep.span = 12;
  sheep.gather_point = {kSheepX, kSheepZ};
  realm.herds.push_back(sheep);
  return realm;
}

void write_sample_people(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> bytes = ov_realm::testing::encode_realm(sample_people_realm());
  const std::filesystem::path path = folder / "chunks/realm.bin";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

}  // namespace ov_app::testing
