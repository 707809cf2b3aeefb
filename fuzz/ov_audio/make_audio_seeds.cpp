// Writes the seed inputs of bank_fuzz and takes_fuzz, made by the bank test writer:
// make_audio_seeds <seeds folder> writes one folder per target.
#include "ov_audio/sample/bank_writer.hpp"
#include "ov_audio/testing/bank_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ov_audio::sample;
using namespace ov_audio::testing;

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The first seed of a target creates its folder; for later ones the folder is already there,
  // which is no error.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a bank from a repeating ramp: values climb by 1/40 from -0.45 to 0.45 over 37 samples,
// then start again. The index runs over frames * channels, so with two channels neighbouring
// values of the ramp go to alternate channels.
std::vector<std::uint8_t> short_sine(std::uint32_t channels, std::uint32_t rate, std::uint32_t frames,
                                     std::string comment) {
  BankFile file;
  file.channels = channels;
  file.rate = rate;
  for (std::uint32_t i = 0; i < frames * channels; ++i) file.samples.push_back((i % 37) / 40.0f - 0.45f);
  file.comments = {std::move(comment)};
  file.quality = 0.0f;
  return write_bank(file);
}

// The frame count goes into the top bits because takes_fuzz shifts it right by 30 after reading
// it: 150 is stored as 150 << 30 and comes back as 150. Counts of 2^34 or more would lose their
// high bits here.
std::vector<std::uint8_t> takes_input(std::uint64_t frames, std::string list) {
  std::vector<std::uint8_t> bytes(8);
  frames <<= 30;
  std::memcpy(bytes.data(), &frames, 8);
  bytes.insert(bytes.end(), list.begin(), list.end());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_audio_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const auto mono = short_sine(1, 48000, 3000, "OV_TAKES=0:1000,1000:2000");
  write(root / "bank_fuzz" / "mono", mono);
  write(root / "bank_fuzz" / "stereo", short_sine(2, 22050, 2000, "ov_takes=+0:10,5:5"));
  write(root / "bank_fuzz" / "no_takes", short_sine(1, 8000, 500, "TITLE=x"));
  write(root / "bank_fuzz" / "silent", bank_with_takes("0:0", 0));
  // Damaging a copy keeps `mono` whole for the chained seed below.
  auto damaged = mono;
  mark_not_audio(damaged, page_spans(damaged)[2]);
  write(root / "bank_fuzz" / "bad_audio", damaged);
  auto chained = mono;
  BankFile second;
  // The second stream differs from the first in channel count as well as content, and is appended
  // directly after its last byte.
  second.serial = 9;
  second.channels = 2;
  second.samples.assign(400, 0.1f);
  second.quality = 0.0f;
  const auto link = write_bank(second);
  chained.insert(chained.end(), link.begin(), link.end());
  write(root / "bank_fuzz" / "chained", chained);

  // The second take ends at 100 + 50 = 150, exactly the frame count.
  write(root / "takes_fuzz" / "two", takes_input(150, "0:100,100:50"));
  write(root / "takes_fuzz" / "signs", takes_input(150, "+3:+4,-1:5"));
  // The starts sit on both sides of the 32-bit limit: 4294967295 is the largest value that fits,
  // 4294967296 the first that does not. Both lie within the 2^33 frames, so the frame count alone
  // rules out neither.
  write(root / "takes_fuzz" / "large", takes_input(1ull << 33, "4294967295:1,4294967296:0"));
  write(root / "takes_fuzz" / "colons", takes_input(10, "1:2:3,:5,5:,"));
  return 0;
}
