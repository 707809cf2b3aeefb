// make_sample_banks <folder>: writes the sample world's 22 sound banks (ov_audio/sample/sample_banks.hpp) into
// the folder's sounds/. The build runs it into its data folder (`ninja sample_banks`), and make_sample_world
// copies the banks from there beside the world it writes: a bank is the audio engine's cues rendered and
// encoded, which the writer of the world's files then need not link, nor render again on every run.
#include "ov_audio/sample/sample_banks.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: make_sample_banks <folder>\n");
    return 2;
  }
  ov_audio::sample::write_sample_banks(std::filesystem::path(argv[1]));
  return 0;
}
