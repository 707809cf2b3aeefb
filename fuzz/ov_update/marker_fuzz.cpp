// Fuzzes the marker readers: the bytes become a marker file read as a version (`read_marker`) and as the
// text of `starting` split into a version and an attempt number.
#include "ov_update/layout.hpp"
#include "ov_update/plan.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("marker_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  FILE* file = std::fopen((folder / "current").c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  const auto version = ov_update::read_marker(folder, "current");
  const auto text = ov_update::read_marker_text(folder, "current");
  if (version && *version && !text) std::abort();
  if (text && *text) {
    // A number read back must be what the text says, and the attempt split must not care about a failed read.
    if (version && *version && ov_update::parse_version(**text) != **version) std::abort();
    static_cast<void>(ov_update::starting_attempts(**text, version && *version ? **version : 0));
  }
  return 0;
}
