// Fuzzes the marker readers: the bytes become a marker file read as a version (`read_marker`) and as the
// text of `starting` split into a version and an attempt number. The file is an anonymous one in memory, read
// through its name under /proc/self/fd: a folder in the temporary directory would be left behind by every
// process that ends without running its exit handlers, as a fuzz process ends on a crash or a timeout.
#include "ov_update/layout.hpp"
#include "ov_update/plan.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = [] {
    const int made = ::memfd_create("marker_fuzz", MFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  static const std::filesystem::path folder = "/proc/self/fd";
  static const std::string name = std::to_string(fd);
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = ::pwrite(fd, data + at, size - at, static_cast<off_t>(at));
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  const auto version = ov_update::read_marker(folder, name);
  const auto text = ov_update::read_marker_text(folder, name);
  if (version && *version && !text) std::abort();
  if (text && *text) {
    // A number read back must be what the text says, and the attempt split must not care about a failed read.
    if (version && *version && ov_update::parse_version(**text) != **version) std::abort();
    static_cast<void>(ov_update::starting_attempts(**text, version && *version ? **version : 0));
  }
  return 0;
}
