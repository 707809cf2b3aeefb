// The main of the fuzz targets replayed without fuzzing: `ov_fuzz_replays <target> <files or folders...>` runs the
// named target's entry point once over the empty input and once over each file named on the command line (each
// file below a named folder, in name order), so that
// the inputs kept beside the targets (seeds, and inputs that once crashed a target) run in every sanitizer
// build, where a decoder change that breaks on one of them fails its CTest test. Each input is copied into a
// heap block of exactly its size, so that AddressSanitizer reports a read past its end.
#include <algorithm>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// Each target's entry point (LLVMFuzzerTestOneInput in its own file), renamed by fuzz/CMakeLists.txt.
#define OV_FUZZ_TARGET(name) extern "C" int ov_fuzz_replay_##name(const std::uint8_t* data, std::size_t size);
#include "replay_targets.inc"
#undef OV_FUZZ_TARGET

namespace {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  Entry entry;
};

#define OV_FUZZ_TARGET(name) Target{#name, &ov_fuzz_replay_##name},
constexpr Target kTargets[] = {
#include "replay_targets.inc"
};
#undef OV_FUZZ_TARGET

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
  } else if (std::filesystem::exists(path, error)) {
    out.push_back(path);
  }
  return out;
}

void run(Entry entry, const std::vector<char>& bytes) {
  const std::size_t size = bytes.size();
  // As libFuzzer does, even the empty input is a block of its own (of no bytes).
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  entry(copy.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
  Entry entry = nullptr;
  for (const Target& target : kTargets) {
    if (argc > 1 && std::strcmp(argv[1], target.name) == 0) entry = target.entry;
  }
  if (entry == nullptr) {
    std::fprintf(stderr, "usage: %s <fuzz target> <files or folders...>; targets:\n", argv[0]);
    for (const Target& target : kTargets) std::fprintf(stderr, "  %s\n", target.name);
    return 2;
  }
  run(entry, {});
  std::size_t count = 1;
  for (int i = 2; i < argc; ++i) {
    for (const std::filesystem::path& file : inputs_of(argv[i])) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      run(entry, bytes);
      ++count;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
