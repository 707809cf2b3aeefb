// The main of a fuzz target replayed without fuzzing: runs the target's entry point once over the empty input
// and once over each file named on the command line (each file below a named folder, in name order), so that
// the inputs kept beside the targets (seeds, and inputs that once crashed a target) run in every sanitizer
// build, where a decoder change that breaks on one of them fails its CTest test. Each input is copied into a
// heap block of exactly its size, so that AddressSanitizer reports a read past its end.
#include <algorithm>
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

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

void run(const std::vector<char>& bytes) {
  const std::size_t size = bytes.size();
  // As libFuzzer does, even the empty input is a block of its own (of no bytes).
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
  run({});
  std::size_t count = 1;
  for (int i = 1; i < argc; ++i) {
    for (const std::filesystem::path& file : inputs_of(argv[i])) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      run(bytes);
      ++count;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
