// Writes seeds for own_parts_fuzz from the test writer of own records: runs of records of the two kinds the
// replica reads (14 parts and 5), with new, kept and absent parts, stamps that repeat and change, and "no
// record". Usage: make_own_parts_seeds <folder>.
#include "ov_host/snapshot/own_record_writer.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ov_host::snapshot;

void write(const std::string& path, const ov_net::codec::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fuzzer's first byte picks the part count as 1 + byte % 32.
ov_net::codec::Bytes run(std::uint32_t parts, const std::vector<OwnRecord>& records) {
  ov_net::codec::Bytes out{static_cast<std::uint8_t>(parts - 1)};
  for (const OwnRecord& r : records) write_own_record(out, r);
  return out;
}

std::vector<OwnPart> all_new(std::uint32_t parts) {
  std::vector<OwnPart> list;
  for (std::uint32_t i = 0; i < parts; ++i) {
    list.push_back(i % 3 == 2 ? absent_part() : new_part(std::vector<std::uint8_t>(i + 1, static_cast<std::uint8_t>(i))));
  }
  return list;
}

std::vector<OwnPart> mostly_kept(std::uint32_t parts) {
  std::vector<OwnPart> list;
  for (std::uint32_t i = 0; i < parts; ++i) {
    list.push_back(i % 3 == 2 ? absent_part() : i % 4 == 0 ? new_part({0xC0, static_cast<std::uint8_t>(i)}) : kept_part());
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_own_parts_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const std::uint32_t parts : {14u, 5u}) {
    const std::string kind = std::to_string(parts);
    write(folder + "/whole_" + kind, run(parts, {{.stamp = 3, .parts = all_new(parts)}}));
    write(folder + "/kept_" + kind, run(parts, {{.stamp = 3, .parts = all_new(parts)},
                                                {.stamp = 3, .parts = mostly_kept(parts)},
                                                {.stamp = 3, .parts = mostly_kept(parts)}}));
    write(folder + "/restamped_" + kind, run(parts, {{.stamp = 3, .parts = all_new(parts)},
                                                     {.stamp = 0, .parts = {}},
                                                     {.stamp = 200, .parts = all_new(parts)},
                                                     {.stamp = 200, .parts = mostly_kept(parts)}}));
  }
  write(folder + "/none", run(5, {{.stamp = 0, .parts = {}}}));
  return 0;
}
