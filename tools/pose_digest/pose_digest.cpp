// pose_digest [--crowd] [out]: writes the pose digest of every catalogue clip (ov_anim/testing/pose_digest.hpp),
// or with --crowd the scripted crowd's frame digests (ov_anim/testing/crowd_digest.hpp), to `out`, or to
// standard output without one. It renders nothing. The golden copy src/ov_anim/testing/pose_digests.txt
// is this program's output; after a deliberate change to a clip, write it anew and review the lines that moved.
#include "ov_anim/testing/crowd_digest.hpp"
#include "ov_anim/testing/pose_digest.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  const bool crowd = argc > 1 && std::string_view(argv[1]) == "--crowd";
  if (crowd) {
    --argc;
    ++argv;
  }
  if (argc > 2) {
    fmt::print(stderr, "usage: pose_digest [--crowd] [out]\n");
    return 2;
  }
  const std::string text = crowd ? ov_anim::testing::crowd_digests() : ov_anim::testing::pose_digests();
  if (argc == 1) {
    fmt::print("{}", text);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    fmt::print(stderr, "pose_digest: cannot write {}\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written ? 0 : 1;
}
