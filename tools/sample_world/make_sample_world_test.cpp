// Runs make_sample_world into a scratch folder and checks the files it takes from the build rather than writing
// them: the sound banks the build baked, under the loader's names and with the bytes the audio library's writer
// gives, and the interface pictures, as baked.
#include "ov_audio/bank.hpp"
#include "ov_audio/sample/sample_banks.hpp"
#include "ov_base/testing/source_tree.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using ov_platform::testing::read_text;

// The world written once for every test of the file (two seconds of a sanitizer build's writing).
class MakeSampleWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_.emplace();
    const std::string command =
        ov_base::testing::built_program(OV_MAKE_SAMPLE_WORLD) + " " + folder().string() + " >/dev/null";
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override { ASSERT_EQ(status_, 0) << "make_sample_world " << folder().string(); }
  static std::filesystem::path folder() { return dir_->path() / "assets"; }

 private:
  static inline std::optional<ov_platform::testing::ScratchDir> dir_;
  static inline int status_ = -1;
};

TEST_F(MakeSampleWorld, HoldsEverySoundBankAsItsWriterWritesIt) {
  for (std::uint8_t row = 0; row < ov_audio::bank::kRows; ++row) {
    const std::string name(ov_audio::bank::kBankNames[row]);
    const std::optional<std::string> written = read_text(folder() / "sounds" / name);
    ASSERT_TRUE(written.has_value()) << "sounds/" << name << " is missing";
    const std::vector<std::uint8_t> want = ov_audio::sample::sample_bank(row);
    // Compared as a whole and reported by size: a bank is kilobytes.
    EXPECT_TRUE(*written == std::string(want.begin(), want.end()))
        << "sounds/" << name << ": " << written->size() << " bytes, the writer gives " << want.size();
  }
}

TEST_F(MakeSampleWorld, HoldsTheInterfacePicturesTheBuildBaked) {
  for (const char* name : {"ui/atlas.png", "ui/items.png"}) {
    const std::optional<std::string> baked = read_text(ov_base::testing::build_tree() / "data" / name);
    ASSERT_TRUE(baked.has_value()) << "the build baked no " << name;
    const std::optional<std::string> written = read_text(folder() / name);
    ASSERT_TRUE(written.has_value()) << name << " is missing";
    EXPECT_TRUE(*written == *baked) << name << ": " << written->size() << " bytes, baked " << baked->size();
  }
}

}  // namespace
