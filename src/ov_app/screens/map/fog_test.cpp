#include "ov_app/screens/map/fog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace {

namespace mf = ov_app::ui::screens::map::fog;

struct Pixel {
  std::uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

Pixel fog_pixel(const mf::FogPicture& picture, std::uint32_t row, std::uint32_t column) {
  const std::uint8_t* p = picture.data() + (std::size_t{row} * mf::kFogPixels + column) * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool parchment(const Pixel& p) {
  const int k = 214 - p.r;
  return k >= 0 && k <= 7 && p.g == 196 - k && p.b == 152 - k;
}

bool rim(const Pixel& p) { return p.r == 150 && p.g == 112 && p.b == 70; }

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// A grid whose left half, and a disc in its right half, are explored.
std::vector<std::uint8_t> half_and_disc(std::uint32_t side) {
  std::vector<std::uint8_t> grid(std::size_t{side} * side, 0);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double dx = x - side * 0.75, dy = y - side * 0.5;
      grid[x + y * side] = (x < side / 2 || dx * dx + dy * dy < side * side / 64.0) ? 1 : 0;
    }
  }
  return grid;
}

TEST(MapFog, NothingOrEverythingExplored) {
  const mf::FogPicture none = mf::render_fog({std::vector<std::uint8_t>(16 * 16, 0), 16, {0, 0, 16}});
  ASSERT_EQ(none.size(), mf::kFogBytes);
  EXPECT_EQ(fog_pixel(none, 0, 0), (Pixel{214, 196, 152, 255}));
  EXPECT_EQ(fog_pixel(none, 0, 1), (Pixel{207, 189, 145, 255}));
  bool all_opaque_parchment = true;
  for (std::uint32_t i = 0; i < mf::kFogPixels; ++i) {
    for (std::uint32_t j = 0; j < mf::kFogPixels; ++j) {
      const Pixel p = fog_pixel(none, i, j);
      all_opaque_parchment = all_opaque_parchment && p.a == 255 && parchment(p);
    }
  }
  EXPECT_TRUE(all_opaque_parchment);

  // Every cell explored: clear, but for the pixels within half a cell (32 pixels) of the grid's outer edge,
  // which blend with the unexplored cells beyond it.
  const mf::FogPicture all = mf::render_fog({std::vector<std::uint8_t>(16 * 16, 1), 16, {0, 0, 16}});
  bool inside_clear = true;
  for (std::uint32_t i = 32; i < mf::kFogPixels - 32; ++i) {
    for (std::uint32_t j = 32; j < mf::kFogPixels - 32; ++j) inside_clear = inside_clear && fog_pixel(all, i, j).a == 0;
  }
  EXPECT_TRUE(inside_clear);
  EXPECT_GT(fog_pixel(all, 0, 0).a, 0);  // a quarter explored at the corner: fogged whatever the noise
  std::size_t edge_fogged = 0;
  for (std::uint32_t i = 32; i < mf::kFogPixels - 32; ++i) edge_fogged += fog_pixel(all, i, 0).a > 0 ? 1 : 0;
  EXPECT_GT(edge_fogged, 300u);  // half explored: f = 0.49 and the noise, so about half are fogged
}

TEST(MapFog, OnePixelACellShowsTheGridItself) {
  const std::vector<std::uint8_t> grid = half_and_disc(1024);
  const mf::FogPicture picture = mf::render_fog({grid, 1024, {0, 0, 1024}});
  std::size_t wrong = 0;
  for (std::uint32_t i = 0; i < mf::kFogPixels; ++i) {
    for (std::uint32_t j = 0; j < mf::kFogPixels; ++j) {
      const Pixel p = fog_pixel(picture, i, j);
      const bool explored = grid[j + i * 1024] != 0;
      if (explored ? p.a != 0 : (p.a != 255 || !parchment(p))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(MapFog, ACoarseGridFadesThroughABrownRimAndKeepsItsBytes) {
  const mf::FogJob job{half_and_disc(64), 64, {0, 0, 64}};
  const mf::FogPicture picture = mf::render_fog(job);
  std::size_t rim_seen = 0, faded = 0;
  for (std::uint32_t i = 0; i < mf::kFogPixels; ++i) {
    for (std::uint32_t j = 0; j < mf::kFogPixels; ++j) {
      const Pixel p = fog_pixel(picture, i, j);
      if (rim(p) && p.a > 0) ++rim_seen;
      if (p.a > 0 && p.a < 255) ++faded;
      // Deep inside the explored half it is clear, deep in the fog opaque.
      if (j > 32 && j < 448 && i > 32 && i < 992) {
        ASSERT_EQ(p.a, 0) << i << ", " << j;
      }
    }
  }
  EXPECT_GT(rim_seen, 500u);
  EXPECT_GT(faded, 500u);
  // The same job gives the same bytes, here and on every machine (integer noise, no time or random source).
  EXPECT_EQ(fnv1a(mf::render_fog(job)), fnv1a(picture));
  EXPECT_EQ(fnv1a(picture), 0xf761325b7432cd4cull);
}

TEST(MapFog, NoiseStaysFixedToTheWorldWhenTheWindowMoves) {
  // A 256-cell window moved by 32 cells on a 512-cell grid: four pixels a cell, so the picture shifts by 128
  // pixels and its overlapping part is the same bytes.
  const std::vector<std::uint8_t> grid = half_and_disc(512);
  const mf::FogPicture a = mf::render_fog({grid, 512, {160, 128, 256}});
  const mf::FogPicture b = mf::render_fog({grid, 512, {192, 128, 256}});
  std::size_t differ = 0;
  for (std::uint32_t i = 0; i < mf::kFogPixels; ++i) {
    for (std::uint32_t j = 0; j + 128 < mf::kFogPixels; ++j) {
      const Pixel pa = fog_pixel(a, i, j + 128), pb = fog_pixel(b, i, j);
      // The hatch is keyed by the picture's own pixel, only the fog amount by the world.
      if (pa.a != pb.a || rim(pa) != rim(pb)) ++differ;
    }
  }
  EXPECT_EQ(differ, 0u);
}

TEST(MapFog, LaneForms) {
  const mf::FogJob job{{1, 0, 0, 1}, 2, {3, 4, 5}};
  const auto message = mf::encode_fog_job(job);
  EXPECT_EQ(message.bytes.size(), 24u + 4u);
  EXPECT_EQ(message.bytes[0], 2);
  EXPECT_EQ(message.bytes[4], 4);   // u64 n
  EXPECT_EQ(message.bytes[12], 1);  // the grid
  EXPECT_EQ(message.bytes[16], 3);  // x0
  EXPECT_EQ(message.bytes[24], 5);  // span

  const mf::FogPicture picture = {9, 8, 7, 6, 5};
  std::vector<std::uint8_t> bytes = mf::encode_fog_picture(picture);
  EXPECT_EQ(mf::decode_fog_picture(bytes), picture);
  std::vector<std::uint8_t> longer = bytes;
  longer.insert(longer.end(), {0, 0, 0});
  EXPECT_EQ(mf::decode_fog_picture(longer).error(), "3 bytes left over");
  for (const std::size_t cut : {0, 7, 8, 12}) {
    const auto decoded = mf::decode_fog_picture(std::span(bytes).first(cut));
    ASSERT_FALSE(decoded.has_value()) << cut;
    EXPECT_FALSE(decoded.error().empty()) << cut;
  }
  // A count past the end fails before anything is allocated.
  std::vector<std::uint8_t> huge(8, 0xff);
  EXPECT_FALSE(mf::decode_fog_picture(huge).has_value());
}

TEST(MapFog, SyncKeepsTheCopyAndRebuildsItOnANewRecord) {
  mf::MapFog fog;
  std::vector<std::uint8_t> bits(2, 0);
  bits[0] = 0b0000'0110;  // cells 1 and 2
  std::vector<std::uint32_t> recent;
  mf::sync_fog(fog, {4, bits, recent});
  EXPECT_EQ(fog.side, 4u);
  EXPECT_EQ(fog.cells, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(fog.dirty);
  EXPECT_EQ(fog.window, (mf::FogWindow{0, 0, 4}));

  // Opening again: only newly revealed cells are applied (the bit grid is not read again).
  fog.dirty = false;
  fog.shown = mf::FogWindow{0, 0, 4};
  bits[1] = 0xff;
  recent = {9, 99};
  mf::sync_fog(fog, {4, bits, recent});
  EXPECT_EQ(fog.cells[9], 1);
  EXPECT_EQ(fog.cells[10], 0);
  EXPECT_EQ(fog.seen, 2u);
  EXPECT_TRUE(fog.dirty);
  EXPECT_TRUE(fog.shown);
  fog.dirty = false;
  mf::sync_fog(fog, {4, bits, recent});
  EXPECT_FALSE(fog.dirty);

  // A shorter list (a replaced record) or a new side starts again from the bit grid, and forgets the picture.
  recent = {3};
  mf::sync_fog(fog, {4, bits, recent});
  EXPECT_FALSE(fog.shown);
  EXPECT_EQ(fog.cells[10], 1);
  EXPECT_EQ(fog.cells[3], 1);
  EXPECT_EQ(fog.seen, 1u);
  mf::sync_fog(fog, {2, bits, recent});
  EXPECT_EQ(fog.cells, (std::vector<std::uint8_t>{0, 1, 1, 1}));

  // A list that lost cells repaints from the bit grid.
  fog.dirty = false;
  bits[0] = 0x0f;
  recent = {0xFFFFFFFFu, 2};
  mf::sync_fog(fog, {2, bits, recent});
  EXPECT_EQ(fog.cells, (std::vector<std::uint8_t>{1, 1, 1, 1}));
  EXPECT_TRUE(fog.dirty);

  // A grid too large to copy leaves the map wholly fogged and allocates nothing.
  mf::sync_fog(fog, {mf::kMostFogSide + 1, {}, {}});
  EXPECT_EQ(fog.side, 0u);
  EXPECT_TRUE(fog.cells.empty());
  EXPECT_FALSE(fog.dirty);
  EXPECT_TRUE(fog.warned_side);
}

TEST(MapFog, WindowChoice) {
  struct Case {
    const char* name;
    std::uint32_t side;
    double x0, z0, x1, z1;  // the view in metres, one metre a cell
    mf::FogWindow window;
  };
  const std::vector<Case> cases = {
      {"small grid whole", 200, 10, 10, 40, 40, {0, 0, 200}},
      {"zoomed out whole", 300, 0, 0, 160, 100, {0, 0, 300}},
      {"zoomed in at the start", 300, 10, 20, 60, 70, {0, 0, 256}},
      {"zoomed in on a multiple of 32", 300, 150, 100, 200, 150, {32, 0, 256}},
      {"never beyond cell 44", 300, 250, 250, 299, 299, {44, 44, 256}},
  };
  for (const Case& c : cases) {
    mf::MapFog fog;
    fog.side = c.side;
    fog.window = {0, 0, c.side};
    mf::choose_fog_window(fog, {0, static_cast<double>(c.side), c.x0, c.z0, c.x1, c.z1});
    EXPECT_EQ(fog.window, c.window) << c.name;
    EXPECT_EQ(fog.dirty, (c.window != mf::FogWindow{0, 0, c.side})) << c.name;
  }
  // A shown window that still holds the view is kept, though a fresh choice would differ.
  mf::MapFog fog;
  fog.side = 1000;
  fog.shown = mf::FogWindow{64, 64, 256};
  mf::choose_fog_window(fog, {0, 1000, 250, 250, 300, 300});
  EXPECT_EQ(fog.window, (mf::FogWindow{64, 64, 256}));
  mf::choose_fog_window(fog, {0, 1000, 290, 290, 340, 340});
  EXPECT_EQ(fog.window, (mf::FogWindow{160, 160, 256}));  // midpoint 315 less 128, down to 32s
}

TEST(MapFog, OneJobInFlightAndOnlyItsAnswerIsShown) {
  mf::FogLane lane(mf::kFogLane, &mf::encode_fog_job, &mf::decode_fog_picture);
  std::deque<std::move_only_function<void()>> queued;
  auto start = [&](std::move_only_function<void()> job) { queued.push_back(std::move(job)); };
  mf::MapFog fog;
  fog.side = 4;
  fog.cells.assign(16, 0);
  fog.dirty = true;
  mf::request_fog(fog, lane, start);
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_TRUE(fog.job);
  EXPECT_EQ(fog.job->window, (mf::FogWindow{0, 0, 4}));

  // Wanted again while the first is built: nothing is sent until it is collected.
  fog.dirty = true;
  mf::request_fog(fog, lane, start);
  EXPECT_EQ(queued.size(), 1u);
  mf::collect_fog(fog, lane);
  EXPECT_TRUE(fog.job);
  queued.front()();
  queued.pop_front();
  lane.queue()->finish(1234, mf::FogPicture(mf::kFogBytes, 1));  // a stray answer
  mf::collect_fog(fog, lane);
  EXPECT_FALSE(fog.job);
  ASSERT_TRUE(fog.picture);
  EXPECT_EQ(fog.picture->picture[3], 255);
  mf::request_fog(fog, lane, start);
  EXPECT_EQ(queued.size(), 1u);

  // A picture of the wrong size is dropped, and the next one is asked for.
  const std::uint64_t ticket = fog.job->ticket;
  queued.clear();
  lane.queue()->finish(ticket, mf::FogPicture(12, 0));
  auto shown = mf::take_fog_picture(fog);
  ASSERT_TRUE(shown);
  EXPECT_EQ(fog.shown, (mf::FogWindow{0, 0, 4}));
  fog.dirty = false;
  mf::collect_fog(fog, lane);
  EXPECT_FALSE(fog.job);
  EXPECT_FALSE(fog.picture);
  EXPECT_TRUE(fog.dirty);
}

}  // namespace
