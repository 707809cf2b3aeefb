/*
 * Runs the picture path against real files in a scratch folder. `PictureFolder::start` writes the
 * files and requests both pictures, and `settle` then calls `pictures_frame` until nothing is
 * pending. The tests look at the slots afterwards: which were given up and with what errors, and
 * whether a picture whose image was dropped is decoded again from held bytes.
 */
#include "ov_app/ui/pictures.hpp"

#include "ov_assets/sample/png_writer.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ov_app::ui::pictures {
namespace {

// Both pictures asked for from a scratch data folder holding `atlas` and `items` (absent when empty).
struct PictureFolder {
  // Declared before `pictures`, so it is destroyed after it: the reader goes first, then the
  // folder it reads from.
  ov_platform::testing::ScratchDir dir;
  std::optional<UiPictures> pictures;

  void start(const std::vector<std::uint8_t>& atlas, const std::vector<std::uint8_t>& items) {
    std::filesystem::create_directories(dir.path() / "ui");
    auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before the reader is asked for it.
      if (!bytes.empty()) std::ofstream(dir.path() / "ui" / name, std::ios::binary).write(
          reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put("atlas.png", atlas);
    put("items.png", items);
    auto reader = ov_platform::assets::Assets::start(dir.path().string());
    PictureSlot atlas_slot, items_slot;
    // The slot must keep the number the reader gives, because `pictures_frame` finds the slot for
    // a reply by it.
    atlas_slot.request = reader.request("ui/atlas.png");
    items_slot.request = reader.request("ui/items.png");
    pictures.emplace(UiPictures{std::move(reader), atlas_slot, items_slot, nullptr, 0, 0});
  }
  // Frames until nothing is pending; the last frame's count.
  void settle() {
    ASSERT_TRUE(ov_platform::testing::eventually([&] { return pictures_frame(*pictures) == 0; }));
  }
};

// Two pixels in one row: opaque red, then blue with alpha 128.
std::vector<std::uint8_t> small_png() {
  ov_assets::sample::PngWriter w{2, 1, 8, ov_assets::sample::kRgba};
  w.samples = {255, 0, 0, 255, 0, 0, 255, 128};
  return w.bytes();
}

TEST(UiPictures, MissingAndCorruptFilesAreGivenUpWithOneErrorEach) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> atlas, items;
    std::vector<std::string> errors;
    PictureSlot::File atlas_file, items_file;
  };
  // Not empty, so the file is written and read, and the failure comes from the decoder instead of
  // the reader.
  const std::vector<std::uint8_t> corrupt = {1, 2, 3, 4};
  const Case cases[] = {
      {"both missing", {}, {}, {"ERROR ov_app::ui::pictures: ui/atlas.png: not found",
                                "ERROR ov_app::ui::pictures: ui/items.png: not found"},
       PictureSlot::File::GivenUp, PictureSlot::File::GivenUp},
      {"corrupt items", small_png(), corrupt, {"ERROR ov_app::ui::pictures: ui/items.png: "},
       PictureSlot::File::Held, PictureSlot::File::GivenUp},
  };
  for (const Case& c : cases) {
    ov_platform::testing::CapturingLogger logger;
    PictureFolder folder;
    folder.start(c.atlas, c.items);
    folder.settle();
    const UiPictures& p = *folder.pictures;
    EXPECT_EQ(p.atlas.file, c.atlas_file) << c.name;
    EXPECT_EQ(p.items.file, c.items_file) << c.name;
    // The two files are read side by side, so their errors come in either order.
    std::vector<std::string> records = logger.records();
    std::ranges::sort(records);
    // Asserted, not expected, because the loop below indexes `records` by the expected count.
    ASSERT_EQ(records.size(), c.errors.size()) << c.name;
    for (std::size_t k = 0; k < c.errors.size(); ++k) {
      // Only the start is compared: the corrupt case leaves the decoder's own wording open.
      EXPECT_TRUE(records[k].starts_with(c.errors[k])) << records[k];
    }
    EXPECT_EQ(p.items.bytes, nullptr) << c.name << ": a given-up picture lets go of its bytes";
    EXPECT_TRUE(settled(p.atlas) && settled(p.items)) << c.name;
  }
}

TEST(UiPictures, APictureOnItsWayIsPendingAndALostOneIsDecodedAgainFromItsBytes) {
  PictureFolder folder;
  folder.start(small_png(), small_png());
  UiPictures& p = *folder.pictures;
  // No `pictures_frame` has run yet, so the slot is still `Requested` however fast the read was.
  EXPECT_FALSE(settled(p.atlas));
  folder.settle();
  ASSERT_NE(p.atlas.decoded, nullptr);
  EXPECT_EQ(p.atlas.decoded->width, 2u);
  EXPECT_TRUE(settled(p.atlas)) << "a decoded picture counts, before its upload";
  // The renderer took both, then lost them: each is decoded once more without another read.
  for (PictureSlot* slot : {&p.atlas, &p.items}) {
    slot->decoded.reset();
    slot->uploaded = false;
    decode_again(p, *slot);
    const auto first = slot->decoding;
    decode_again(p, *slot);
    EXPECT_EQ(slot->decoding, first) << "one decode in flight a picture";
  }
  // Jobs 0 and 1 came from the first reads, 2 and 3 from the loop; the repeated `decode_again`
  // calls used no number.
  EXPECT_EQ(p.next_job, 4u);
  folder.settle();
  EXPECT_NE(p.atlas.decoded, nullptr);
  EXPECT_NE(p.items.decoded, nullptr);
}

}  // namespace
}  // namespace ov_app::ui::pictures
