/*
 * Covers the paving file from both ends: the decoder on bytes built in memory, and the loading
 * system on real files in a scratch folder. The decoder tests fix the exact error texts, which
 * also end up in the warning. The system tests run frame by frame, because the answer to the read
 * may take several runs to arrive.
 */
#include "ov_app/present/ground/paved.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/sample/deflate.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace ov_app::paved {
namespace {

using ov_world::sample::write_paving;

// The cell (-3, 70) is written first and last with another cell between, so three records leave
// two cells, and the negative x exercises the signed read.
TEST(DecodePaving, ReadsCellsAndKeepsTheLaterOfTwoRecords) {
  const auto table = decode_paving(write_paving({.cells = {{.x = -3, .z = 70, .wear = 1, .moss = 2, .stone = 3},
                                                           {.x = 4, .z = 5, .wear = 9, .moss = 9, .stone = 9},
                                                           {.x = -3, .z = 70, .wear = 7, .moss = 8, .stone = 0}}}));
  ASSERT_TRUE(table.has_value()) << table.error();
  EXPECT_EQ(table->size(), 2u);
  EXPECT_EQ(table->at(-3, 70), (ov_world::ground::PavingCell{7, 8, 0}));
  EXPECT_EQ(table->at(4, 5), (ov_world::ground::PavingCell{9, 9, 9}));
  // The swapped coordinates of a cell that exists must find nothing, which catches x and z being
  // mixed up.
  EXPECT_FALSE(table->at(5, 4).has_value());
  // A count of 0 is a valid file: the body is just the four count bytes and the table is empty.
  const auto empty = decode_paving(write_paving({}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
}

TEST(DecodePaving, ErrorsWordForWord) {
  std::vector<std::uint8_t> bad_magic = write_paving({});
  bad_magic[6] = '2';
  // In DEFLATE the low three bits of 0xFF announce a final block of the reserved type, so
  // decompression has to fail.
  std::vector<std::uint8_t> damaged{'O', 'V', 'P', 'A', 'V', 'E', '1', '\n', 0xFF, 0xFF};
  std::vector<std::uint8_t> three{'O', 'V', 'P', 'A', 'V', 'E', '1', '\n'};
  // This stream inflates without trouble, but three bytes cannot hold the count.
  const auto three_body = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>{1, 2, 3});
  three.insert(three.end(), three_body.begin(), three_body.end());
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // Two records make 4 + 2 * 11 = 26 bytes where a count of 3 needs 37. One record and a stray
  // byte make 16 where 15 are due, so surplus bytes are refused as well.
  const Case cases[] = {
      {"seven bytes", {'O', 'V', 'P', 'A', 'V', 'E', '1'}, "not a paving file (OVPAVE1)"},
      {"another magic", bad_magic, "not a paving file (OVPAVE1)"},
      {"body of three bytes", three, "short"},
      {"26 bytes for 3", write_paving({.cells = {{}, {}}, .count = 3}), "26 bytes for 3 points"},
      {"one byte over", write_paving({.cells = {{}}, .extra_bytes = 1}), "16 bytes for 1 points"},
      // A count whose 11-byte records wrap a u32 to the body's length must not pass.
      {"count wrapping 32 bits", write_paving({.cells = {{}}, .count = 390451573u}), "15 bytes for 390451573 points"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_paving(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
  const auto inflate = decode_paving(damaged);
  ASSERT_FALSE(inflate.has_value());
  EXPECT_TRUE(inflate.error().starts_with("inflate: ")) << inflate.error();
}

// A play world with just the paving system; the resources that system takes as parameters go in
// before the schedule is initialized.
struct PavingWorld {
  explicit PavingWorld(const std::filesystem::path& root, bool menus = false) {
    world.init_resource<ov_world::settle::Pending>();
    world.insert_resource(ov_world::MenusOnly{menus});
    install(world, schedule, ov_platform::assets::Assets::start(root.string()));
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  // The counter is reset before the run, so the value returned is what this one frame added.
  std::uint32_t frame() {
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  const PavingSet& set() const { return world.resource<PavingSet>(); }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"paving"};
};

TEST(LoadPaving, PublishesTheTableOnceAndHoldsLoadingUntilThen) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks");
  const auto bytes = write_paving({.cells = {{.x = 1, .z = 2, .wear = 3}}});
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the world asks for it. Binary mode keeps the newline in the magic as one byte.
  std::ofstream(dir.path() / "chunks/paving.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  PavingWorld w(dir.path());
  // Each frame before the answer holds loading up by one; the answer may come in the very first frame.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    const std::uint32_t pending = w.frame();
    EXPECT_EQ(pending, w.set().ready ? 0u : 1u);
    return w.set().ready;
  }));
  EXPECT_EQ(w.frame(), 0u);
  // The number is still that of the first request after the extra frame.
  EXPECT_EQ(w.set().requested, 0u) << "asked for once";
  ASSERT_NE(w.set().table, nullptr);
  EXPECT_EQ(w.set().table->data<PavingTable>()->at(1, 2)->wear, 3);
}

TEST(LoadPaving, AMissingFileWarnsOnceAndIsReadyWithoutATable) {
  ov_platform::testing::ScratchDir dir;
  // Recording starts before the world exists, so no early warning is missed.
  testing::RecordedLog log;
  PavingWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_TRUE(w.set().ready);
  EXPECT_EQ(w.set().table, nullptr);
  EXPECT_EQ(log.count_containing("chunks/paving.bin: not found; the streets paved alike ("), 1u);
}

TEST(LoadPaving, MenusOnlyAsksForNothing) {
  ov_platform::testing::ScratchDir dir;
  PavingWorld w(dir.path(), true);
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_FALSE(w.set().requested.has_value());
  // `ready` stays false here, yet nothing is pending: the early return comes before the counter is
  // touched.
  EXPECT_FALSE(w.set().ready);
}

}  // namespace
}  // namespace ov_app::paved
