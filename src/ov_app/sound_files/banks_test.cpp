/*
 * Runs the bank loader over scratch folders of generated banks and checks the table's rows, the
 * outstanding count and the recorded warnings. The tests of whole loads write their files, start
 * an `Assets` on the folder and repeat the loading step through `load_all` until the loader has
 * dropped its assets. Two tests build a `BankLoader` by hand instead, to choose the outstanding
 * count and to feed it results or a file name that `request_banks` would not give. The files have
 * to be in place before they are requested, since one that is not there when it is read counts as
 * missing.
 */
#include "ov_app/sound_files/banks.hpp"
#include "ov_app/sound_files/sound_state.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_audio/sample/bank_writer.hpp"
#include "ov_audio/sample/sample_banks.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ov_app::sound_files {

using ov_audio::bank::kBankNames;

namespace {

namespace fs = std::filesystem;
using ov_audio::bank::BankTable;
using ov_audio::bank::SoundBank;

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // An ofstream does not create missing folders, so "sounds" has to exist before the file is
  // opened.
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
  // before the function returns and a loader started next reads the whole file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bank i holds 100 + i frames and the one take 0:(1 + i), so that each row shows which file filled it.
void write_banks(const fs::path& root, std::uint8_t skip = 0xFF) {
  for (std::uint8_t i = 0; i < kBankNames.size(); ++i) {
    // The default 0xFF lies beyond the last of the 22 indices, so without an argument no bank is
    // left out.
    if (i == skip) continue;
    write_file(root / "sounds" / kBankNames[i],
               ov_audio::sample::bank_with_takes("0:" + std::to_string(1 + i), 100u + i));
  }
}

// Runs the loading step until loading is over.
bool load_all(BankLoader& loader, BankTable& table) {
  // Each poll plays one frame. Replies and decodes arrive from other threads, so the number of
  // polls varies, and the result has to be asserted before the table is looked at.
  return ov_platform::testing::eventually([&] {
    if (loader.assets.has_value()) load_banks(loader, table);
    return !loader.assets.has_value();
  });
}

// The whole path from `start_sound` to a full table: row 14, for example, has to end up with 114
// frames and one take of 15.
TEST(LoadBanks, FillsEveryRowAndEndsLoading) {
  ov_platform::testing::ScratchDir dir;
  write_banks(dir.path());
  testing::RecordedLog log;
  SoundState state = start_sound(ov_platform::assets::Assets::start(dir.path().string()));
  // No loading step has run yet, so all the files still count, however fast the reads are.
  EXPECT_EQ(state.banks.outstanding, 22u);
  ASSERT_NE(state.mixer, nullptr);
  EXPECT_EQ(state.mixer->rate(), 48000.0f);
  ASSERT_TRUE(load_all(state.banks, *state.ends.banks));
  for (std::uint8_t i = 0; i < kBankNames.size(); ++i) {
    const SoundBank* bank = state.ends.banks->get(i);
    ASSERT_NE(bank, nullptr) << kBankNames[i];
    EXPECT_EQ(bank->samples.size(), 100u + i) << kBankNames[i];
    // An installed bank keeps no spare capacity, whatever the decoder reserved while it was
    // growing the samples.
    EXPECT_EQ(bank->samples.capacity(), bank->samples.size()) << kBankNames[i];
    ASSERT_EQ(bank->takes.size(), 1u);
    EXPECT_EQ(bank->takes[0].len, 1u + i) << kBankNames[i];
  }
  EXPECT_EQ(state.banks.results, nullptr);
  EXPECT_EQ(state.banks.outstanding, 0u);
  EXPECT_TRUE(log.lines().empty());
}

// One missing file must not hold up the end of loading: it counts as done once it is warned of,
// and the other 21 rows still fill.
TEST(LoadBanks, AMissingFileWarnsWithItsPathAndLeavesItsRowEmpty) {
  ov_platform::testing::ScratchDir dir;
  write_banks(dir.path(), 14);
  testing::RecordedLog log;
  BankLoader loader = request_banks(ov_platform::assets::Assets::start(dir.path().string()));
  BankTable table;
  ASSERT_TRUE(load_all(loader, table));
  // Comparing the whole list also proves that no other bank warned.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"sounds/thunder.ogg: not found; its sounds are synthesized"});
  for (std::uint8_t i = 0; i < kBankNames.size(); ++i) EXPECT_EQ(table.get(i) == nullptr, i == 14) << kBankNames[i];
}

// Two files are read without trouble but fail in their decode jobs, each with its own error text.
// Both failures have to be counted off, or `load_all` would never see loading end.
TEST(LoadBanks, AFileThatDoesNotDecodeWarnsWithTheDecodersText) {
  ov_platform::testing::ScratchDir dir;
  write_banks(dir.path());
  write_file(dir.path() / "sounds/hoof.ogg", ov_audio::sample::bank_with_takes("", 100));
  // Three bytes are too short even for the four-byte "OggS" mark that starts an Ogg page, so this
  // one fails at the container.
  write_file(dir.path() / "sounds/bow.ogg", {1, 2, 3});
  testing::RecordedLog log;
  BankLoader loader = request_banks(ov_platform::assets::Assets::start(dir.path().string()));
  BankTable table;
  ASSERT_TRUE(load_all(loader, table));
  // The jobs may finish in either order, so each warning is looked for by its text, and the line
  // count below rules out a third.
  EXPECT_EQ(log.count_containing("a sound clip: a take without its length; its sounds are synthesized"), 1u);
  EXPECT_EQ(log.count_containing("a sound clip: the Ogg container is broken; its sounds are synthesized"), 1u);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(table.get(11), nullptr);
  EXPECT_EQ(table.get(16), nullptr);
  // Row 12 lies between the two failed rows and is filled, so a failure empties only its own row.
  EXPECT_NE(table.get(12), nullptr);
}

// A silent bank with one take over all its frames. The reserve leaves room for at least twice the
// samples, so that a test can see the spare capacity go when the bank is installed.
SoundBank bank_of(std::uint32_t frames) {
  SoundBank bank;
  bank.samples.assign(frames, 0.0f);
  bank.samples.reserve(frames * 2);
  bank.takes = {{0, frames}};
  return bank;
}

// Puts results into the shared list by hand, so that their order and the repeated row 20 are
// certain, which real jobs would not guarantee.
TEST(LoadBanks, ResultsFillTheirOwnRowsInAnyOrderAndTheFirstOfTwoStays) {
  ov_platform::testing::ScratchDir dir;
  BankLoader loader;
  loader.assets.emplace(ov_platform::assets::Assets::start(dir.path().string()));
  loader.results = std::make_shared<BankResults>();
  // One more than the three results pushed below, so that the first step leaves loading open.
  loader.outstanding = 4;
  {
    const std::lock_guard lock(loader.results->mutex);
    loader.results->results.push_back({20, bank_of(30)});
    loader.results->results.push_back({2, bank_of(10)});
    loader.results->results.push_back({20, bank_of(40)});
  }
  BankTable table;
  load_banks(loader, table);
  ASSERT_NE(table.get(20), nullptr);
  // The bank of 30 frames came first and stays; the later one of 40 for the same row is dropped.
  EXPECT_EQ(table.get(20)->samples.size(), 30u);
  EXPECT_EQ(table.get(20)->samples.capacity(), 30u);
  ASSERT_NE(table.get(2), nullptr);
  EXPECT_EQ(table.get(2)->samples.size(), 10u);
  // The dropped duplicate counts as well: 4 less 3 results is 1. Otherwise a repeated row would
  // keep loading open for good.
  EXPECT_EQ(loader.outstanding, 1u);
  ASSERT_TRUE(loader.assets.has_value()) << "one result is still outstanding";

  // The last job's result ends loading; a job finishing after that drops its result with the list.
  auto results = loader.results;
  // Called directly rather than on a job thread, so the result is in the list before the next
  // step, which takes the count from 1 to 0.
  decode_bank_job(ov_audio::sample::bank_with_takes("0:5", 50), 7, results);
  load_banks(loader, table);
  EXPECT_FALSE(loader.assets.has_value());
  EXPECT_EQ(loader.results, nullptr);
  ASSERT_NE(table.get(7), nullptr);
  EXPECT_EQ(table.get(7)->takes[0].len, 5u);
  // The local pointer has kept the list alive after the loader let go of it, as a late job's own
  // pointer would, so the append is still valid.
  decode_bank_job({}, 8, std::move(results));
  load_banks(loader, table);
  EXPECT_EQ(table.get(8), nullptr);
}

// A reply whose name is not a bank's must neither fill a row nor lower the count, or loading could
// end while a real bank is still on its way.
TEST(LoadBanks, AFileOfAnotherNameIsDroppedWithoutCounting) {
  ov_platform::testing::ScratchDir dir;
  write_file(dir.path() / "sounds/other.ogg", ov_audio::sample::bank_with_takes("0:1", 10));
  BankLoader loader;
  loader.assets.emplace(ov_platform::assets::Assets::start(dir.path().string()));
  loader.assets->request("sounds/other.ogg");
  loader.results = std::make_shared<BankResults>();
  loader.outstanding = 1;
  BankTable table;
  // Nothing signals that a reply was dropped, so the test gives it about 100 ms, 20 steps of 5 ms,
  // to arrive and be handled.
  for (int frame = 0; frame < 20; ++frame) {
    load_banks(loader, table);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(loader.outstanding, 1u);
  EXPECT_TRUE(loader.assets.has_value());
  for (std::uint8_t i = 0; i < kBankNames.size(); ++i) EXPECT_EQ(table.get(i), nullptr);
}

// The sample world's banks load through the game's loader: every row filled, no warning.
TEST(SampleBanks, FillEveryRowOfTheLoaderWithoutAWarning) {
  ov_platform::testing::ScratchDir dir;
  ov_audio::sample::write_sample_banks(dir.path());
  testing::RecordedLog log;
  BankLoader loader = request_banks(ov_platform::assets::Assets::start(dir.path().string()));
  BankTable table;
  ASSERT_TRUE(load_all(loader, table));
  // The streamed text is evaluated only if the check fails, so `front()` is not called on an empty
  // list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  for (std::uint8_t row = 0; row < kBankNames.size(); ++row) {
    const SoundBank* bank = table.get(row);
    ASSERT_NE(bank, nullptr) << kBankNames[row];
    // There is one take for each of the row's cues. The check is an assert because the loop below
    // relies on the takes.
    ASSERT_EQ(bank->takes.size(), ov_audio::sample::sample_bank_cues(row).size()) << kBankNames[row];
    // Each take sounds: its loudest sample is well above Vorbis' noise floor.
    for (std::size_t t = 0; t < bank->takes.size(); ++t) {
      // Starts again for each take, so that a loud take can't hide a silent one in the same bank.
      float peak = 0.0f;
      for (std::uint32_t i = 0; i < bank->takes[t].len; ++i) {
        peak = std::max(peak, std::abs(bank->samples[bank->takes[t].start + i]));
      }
      EXPECT_GT(peak, 0.3f) << kBankNames[row] << " take " << t;
    }
  }
}

}  // namespace
}  // namespace ov_app::sound_files
