// Writes realm files made by the test writer into a folder, as seeds for decode_realm_fuzz, and their
// inflated bodies into a second folder, as seeds for decode_realm_body_fuzz.
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_realm_seeds <files folder> <bodies folder>\n");
    return 2;
  }
  const std::string files = argv[1];
  const std::string bodies = argv[2];
  using namespace ov_realm::sample;
  const auto add = [&](const std::string& name, const std::vector<Section>& sections) {
    const auto body = realm_body(sections);
    write(files + "/" + name, realm_file(body));
    write(bodies + "/" + name, body);
  };
  const ov_realm::Realm sample = sample_realm();
  const std::vector<Section> sections = realm_sections(sample);
  add("sample.bin", sections);
  // One file per section of the sample (behind the string table), so each reader gets a seed of its own.
  for (const Section& s : sections) {
    std::vector<Section> one;
    if (s.tag != 1) one.push_back(sections.front());
    one.push_back(s);
    add("section_" + std::to_string(s.tag) + ".bin", one);
  }
  add("small_generated.bin", realm_sections(large_realm({.places = 3, .buildings_per_place = 2, .persons = 12, .seed = 7})));
  add("empty.bin", {});
  return 0;
}
