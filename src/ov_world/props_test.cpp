/*
 * Builds props sections byte by byte, reads them through read_props and compares the decoded
 * fields or the error text. The prop helper gives records the same common part, so a test varies
 * only kind, id and payload, and read wraps them into a section at a fixed origin. One test puts a
 * record of every kind into a single section and another runs a table of refused inputs. The rest
 * cover the empty section, raw stall bytes, the one-byte value types and the kind names.
 */
#include "ov_world/props.hpp"

#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

namespace ov_world::props {
namespace {

using namespace chunk_data;
using sample::ChunkBytes;
using sample::FileProp;

// The two corners differ in sign, so a reader that swapped them or left one out would give other
// positions.
constexpr double kOriginX = 64;
constexpr double kOriginZ = -64;

// In decoded units the position is (2, -1, 4) before the origin is added and the facing is (0,
// -1): 512 / 256 = 2 and -32767 / 32767 = -1.
FileProp prop(PropKind kind, std::uint32_t id, ChunkBytes payload) {
  return FileProp{.kind = static_cast<std::uint8_t>(kind),
                  .id = id,
                  .x = 512,
                  .y = -256,
                  .z = 1024,
                  .a = 0,
                  .b = -32767,
                  .payload = payload.take()};
}

std::expected<PropLists, std::string> read(std::vector<FileProp> props) {
  return read_props(sample::props_section(props), kOriginX, kOriginZ);
}

TEST(Props, ReadsTheCommonPartAndEveryKind) {
  std::vector<FileProp> props;
  // The offsets decode to (1, 2, -1) and are added to the position (66, -1, -60), so the top is
  // expected at (67, 1, -61).
  props.push_back(prop(PropKind::Ladder, 1, ChunkBytes().zigzag(256).zigzag(512).zigzag(-256).varint(128)));
  // 4096 and 256 both decode to 1, because l1 is in 4096ths while l2 and l3 are in 256ths. The
  // flag byte 0b10011 sets bits 0 and 1, leaves bit 2 clear, which makes not_bit2 true, and holds
  // 2 in bits 3 and 4 for the lock.
  props.push_back(prop(PropKind::Door, 17,
                       ChunkBytes()
                           .varint(5)
                           .u8(6)
                           .zigzag(256)
                           .zigzag(-512)
                           .u8(7)
                           .varint(4096)
                           .varint(256)
                           .varint(512)
                           .u8(0b10011)
                           .zigzag(-9)
                           .zigzag(10)
                           .u8(3)
                           .varint(11)
                           .u8(12)));
  // Form 3 is the one with g, h and treads. The varint 3 is the tread count, and the deltas 256,
  // 256, -128 become the heights 1, 2, 1.5.
  props.push_back(prop(PropKind::Deck, 3,
                       ChunkBytes()
                           .u8(3)
                           .varint(256)
                           .varint(512)
                           .zigzag(-256)
                           .zigzag(768)
                           .zigzag(1024)
                           .zigzag(-512)
                           .varint(2560)
                           .varint(3)
                           .zigzag(256)
                           .zigzag(256)
                           .zigzag(-128)));
  // Form 2 stops after six fields; a reader that went on to g would run out of payload and fail.
  props.push_back(prop(PropKind::Deck, 4, ChunkBytes().u8(2).varint(0).varint(0).zigzag(0).zigzag(0).zigzag(0)));
  props.push_back(prop(PropKind::Bed, 5, ChunkBytes().varint(1).zigzag(-2).zigzag(3).varint(4)));
  // Source 1. The last byte is 9 and not 1, which checks that any non-zero byte sets the flag.
  props.push_back(prop(PropKind::Chest, 6, ChunkBytes().u8(1).u8(2).varint(21).varint(22).u8(9)));
  // Source 0 takes the other layout: container, c, b, e, g. Each number differs, so swapped fields
  // would show.
  props.push_back(prop(PropKind::Chest, 7, ChunkBytes().u8(0).u8(5).varint(31).varint(32).zigzag(-33).varint(34)));
  props.push_back(prop(PropKind::Board, 8, ChunkBytes().varint(41)));
  props.push_back(prop(PropKind::Waystone, 9, ChunkBytes().varint(42)));
  props.push_back(prop(PropKind::Den, 10, ChunkBytes().varint(43).u8(2).u8(1).u8(44).u8(0)));
  props.push_back(prop(PropKind::Stall, 11, ChunkBytes().varint(45).u32(0x01020304)));
  props.push_back(prop(PropKind::Seat, 12, ChunkBytes().u8(3).zigzag(-46).zigzag(47)));
  props.push_back(prop(PropKind::Forage, 13, ChunkBytes().u8(48)));
  props.push_back(prop(PropKind::Landmark, 14, ChunkBytes().u8(4).varint(49).varint(2048)));
  props.push_back(prop(PropKind::Fire, 15, ChunkBytes()));
  props.push_back(prop(PropKind::Tree, 16, ChunkBytes().u8(0b101).varint(512).varint(128)));
  props.push_back(FileProp{.kind = 14, .id = 99, .payload = {1, 2, 3, 4, 5}});  // unknown kinds are skipped
  // Follows the skipped record, so it reads correctly only if the whole five-byte payload was
  // stepped over.
  props.push_back(prop(PropKind::Fire, 18, ChunkBytes()));
  const auto lists = read(props);
  ASSERT_TRUE(lists.has_value()) << lists.error();

  ASSERT_EQ(lists->ladders.size(), 1u);
  const LadderProp& ladder = lists->ladders[0];
  EXPECT_EQ(ladder.id, 1u);
  // Exact comparison of doubles works here, because 256ths and these whole-number origins have
  // exact binary forms.
  EXPECT_EQ(ladder.x, 2 + kOriginX);
  EXPECT_EQ(ladder.y, -1);
  EXPECT_EQ(ladder.z, 4 + kOriginZ);
  EXPECT_EQ(ladder.facing, (std::array<double, 2>{0, -1}));
  EXPECT_EQ(ladder.top, (std::array<double, 3>{3 + kOriginX, 1, 3 + kOriginZ}));
  EXPECT_EQ(ladder.w, 0.5);

  ASSERT_EQ(lists->doors.size(), 1u);
  const DoorProp& door = lists->doors[0];
  EXPECT_EQ(door.a, 5u);
  EXPECT_EQ(door.b, 6);
  EXPECT_EQ(door.second, (std::array<double, 2>{3 + kOriginX, 2 + kOriginZ}));
  EXPECT_EQ(door.c, 7);
  EXPECT_EQ(door.l1, 1);
  EXPECT_EQ(door.l2, 1);
  EXPECT_EQ(door.l3, 2);
  EXPECT_TRUE(door.bit0);
  EXPECT_TRUE(door.bit1);
  EXPECT_TRUE(door.not_bit2);
  EXPECT_EQ(door.lock, Lock{2});
  EXPECT_EQ(door.p, -9);
  EXPECT_EQ(door.q, 10);
  EXPECT_EQ(door.key_kind, DoorKeyKind{3});
  EXPECT_EQ(door.r, 11u);
  EXPECT_EQ(door.d, 12);

  ASSERT_EQ(lists->decks.size(), 2u);
  const DeckProp& deck = lists->decks[0];
  EXPECT_EQ(deck.form, DeckForm{3});
  EXPECT_EQ(deck.a, 1);
  EXPECT_EQ(deck.b, 2);
  EXPECT_EQ(deck.c, -1);
  EXPECT_EQ(deck.e, 3);
  EXPECT_EQ(deck.f, 4);
  EXPECT_EQ(deck.g, -2);
  EXPECT_EQ(deck.h, 10);
  EXPECT_EQ(deck.treads, (std::vector<double>{1, 2, 1.5}));
  EXPECT_EQ(lists->decks[1].g, 0);
  EXPECT_TRUE(lists->decks[1].treads.empty());

  EXPECT_EQ(lists->beds.at(0).b, -2);
  EXPECT_EQ(lists->beds.at(0).d, 4u);
  ASSERT_EQ(lists->chests.size(), 2u);
  const ChestProp& given = lists->chests[0];
  EXPECT_EQ(given.source, ChestSource{1});
  EXPECT_EQ(given.size, Size{2});
  EXPECT_EQ(given.a, 21u);
  EXPECT_EQ(given.b, 22u);
  EXPECT_TRUE(given.flag);
  // This and the next three values were not in the payload: they are the fillers the reader writes
  // for source 1.
  EXPECT_EQ(given.container, ContainerKind{0});
  EXPECT_EQ(given.c, 0xFFFFFFFFu);
  EXPECT_EQ(given.e, -1);
  EXPECT_EQ(given.g, 0xFFFFFFFFu);
  const ChestProp& fixed = lists->chests[1];
  EXPECT_EQ(fixed.container, ContainerKind{5});
  EXPECT_EQ(fixed.c, 31u);
  EXPECT_EQ(fixed.b, 32u);
  EXPECT_EQ(fixed.e, -33);
  EXPECT_EQ(fixed.g, 34u);
  EXPECT_EQ(fixed.size, Size{0});
  EXPECT_EQ(fixed.a, 0xFFFFFFFFu);
  EXPECT_FALSE(fixed.flag);
  EXPECT_EQ(lists->boards.at(0).a, 41u);
  EXPECT_EQ(lists->waystones.at(0).a, 42u);
  EXPECT_EQ(lists->dens.at(0).dwellers, Dwellers{2});
  EXPECT_EQ(lists->dens.at(0).size, Size{1});
  EXPECT_EQ(lists->dens.at(0).b, 44);
  EXPECT_FALSE(lists->dens.at(0).flag);
  EXPECT_EQ(lists->stalls.at(0).raw, 0x01020304u);
  EXPECT_EQ(lists->seats.at(0).form, SeatForm{3});
  EXPECT_EQ(lists->seats.at(0).a, -46);
  EXPECT_EQ(lists->forages.at(0).a, 48);
  EXPECT_EQ(lists->landmarks.at(0).kind, LandmarkKind{4});
  EXPECT_EQ(lists->landmarks.at(0).l, 0.5);
  ASSERT_EQ(lists->fires.size(), 2u);
  EXPECT_EQ(lists->fires[1].id, 18u);
  const TreeProp& tree = lists->trees.at(0);
  EXPECT_TRUE(tree.bit0);
  EXPECT_FALSE(tree.bit1);
  EXPECT_TRUE(tree.bit2);
  EXPECT_EQ(tree.a, 2);
  EXPECT_EQ(tree.b, 0.5);
}

// The section is not zero bytes long: it holds a count of 0 and nothing after it.
TEST(Props, EmptySectionGivesFourteenEmptyLists) {
  const auto lists = read({});
  ASSERT_TRUE(lists.has_value());
  EXPECT_TRUE(lists->empty());
}

TEST(Props, RefusesBadPropsWithTheirText) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // Wraps a single payload in an otherwise valid section, so the error comes from the payload and
  // not from the common part.
  auto one = [](PropKind kind, std::uint32_t id, ChunkBytes payload) {
    return sample::props_section(std::vector{prop(kind, id, std::move(payload))});
  };
  // A count of 0 followed by one stray byte: the list itself ends properly, so only the check for
  // the section's end can refuse it.
  auto with_extra = sample::props_section({});
  with_extra.push_back(0);
  // Several payloads stop right after the refused byte, which shows that a value is checked before
  // the next field is read; otherwise the text would report a truncation. The count case has 19
  // bytes after the count, enough for 19 / 10 + 1 = 2 props. Byte 1 is counted within the stall's
  // payload, but byte 11 within the section, where the count and common part take 11 bytes. The id
  // case is a well-formed varint one above the largest u32.
  const Case cases[] = {
      {"count", ChunkBytes().varint(3).raw(std::vector<std::uint8_t>(19, 0)).take(),
       "3 props: more than the section holds"},
      {"left over", with_extra, "props: 1 bytes left over"},
      {"fire payload", one(PropKind::Fire, 4, ChunkBytes().u8(0).u8(0)), "Fire 4: 2 bytes left over"},
      {"door payload",
       one(PropKind::Door, 17,
           ChunkBytes()
               .varint(5)
               .u8(6)
               .zigzag(0)
               .zigzag(0)
               .u8(7)
               .varint(0)
               .varint(0)
               .varint(0)
               .u8(0)
               .zigzag(0)
               .zigzag(0)
               .u8(0)
               .varint(0)
               .u8(0)
               .u8(1)
               .u8(2)),
       "Door 17: 2 bytes left over"},
      {"chest source", one(PropKind::Chest, 1, ChunkBytes().u8(2).u8(9)), "ChestSource 2"},
      {"lock",
       one(PropKind::Door, 1,
           ChunkBytes().varint(0).u8(0).zigzag(0).zigzag(0).u8(0).varint(0).varint(0).varint(0).u8(0b11000)),
       "Lock 3"},
      {"key kind",
       one(PropKind::Door, 1,
           ChunkBytes()
               .varint(0)
               .u8(0)
               .zigzag(0)
               .zigzag(0)
               .u8(0)
               .varint(0)
               .varint(0)
               .varint(0)
               .u8(0)
               .zigzag(0)
               .zigzag(0)
               .u8(4)),
       "DoorKeyKind 4"},
      {"deck form", one(PropKind::Deck, 1, ChunkBytes().u8(5)), "DeckForm 5"},
      {"treads",
       one(PropKind::Deck, 2,
           ChunkBytes().u8(3).varint(0).varint(0).zigzag(0).zigzag(0).zigzag(0).zigzag(0).varint(0).varint(3).u8(0).u8(
               0)),
       "deck 2: 3 treads"},
      {"seat", one(PropKind::Seat, 1, ChunkBytes().u8(4)), "SeatForm 4"},
      {"landmark", one(PropKind::Landmark, 1, ChunkBytes().u8(5)), "LandmarkKind 5"},
      {"dwellers", one(PropKind::Den, 1, ChunkBytes().varint(0).u8(3)), "Dwellers 3"},
      {"den size", one(PropKind::Den, 1, ChunkBytes().varint(0).u8(0).u8(3)), "Size 3"},
      {"container", one(PropKind::Chest, 1, ChunkBytes().u8(0).u8(6)), "ContainerKind 6"},
      {"payload cut", one(PropKind::Stall, 1, ChunkBytes().varint(1).u8(0)), "truncated at byte 1"},
      {"payload past the section",
       ChunkBytes().varint(1).u8(12).varint(1).zigzag(0).zigzag(0).zigzag(0).i16(0).i16(0).varint(9).take(),
       "truncated at byte 11"},
      {"id", ChunkBytes().varint(1).u8(12).varint(std::uint64_t{1} << 32).take(), "4294967296 is not a u32"},
  };
  for (const Case& c : cases) {
    const auto lists = read_props(c.bytes, kOriginX, kOriginZ);
    ASSERT_FALSE(lists.has_value()) << c.name;
    // The whole text is compared, so rewording a message in the reader means changing it here.
    EXPECT_EQ(lists.error(), c.error) << c.name;
  }
}

// The payload is one byte for the varint 7 and four raw ones. Every raw byte has its top bit set,
// so reading them as a varint would not give this value.
TEST(Props, StallOfFiveBytesReadsItsFourRawBytes) {
  const auto lists = read({prop(PropKind::Stall, 2, ChunkBytes().varint(7).u32(0xAABBCCDD))});
  ASSERT_TRUE(lists.has_value()) << lists.error();
  EXPECT_EQ(lists->stalls.at(0).raw, 0xAABBCCDDu);
}

// The one-byte value types take the bytes below their count and refuse the others with their name and the byte.
TEST(ValueFromByte, TakesEachTypesRangeAndNamesTheRefusedByte) {
  // The checks sit at the edges of the ranges: for ContainerKind, 5 is the last byte taken and 6
  // the first refused. Size 255 shows that the largest byte is refused too.
  EXPECT_EQ(value_from_byte<ContainerKind>(5), ContainerKind{5});
  EXPECT_EQ(value_from_byte<LandmarkKind>(5), std::unexpected(std::string("LandmarkKind 5")));
  EXPECT_EQ(value_from_byte<Size>(2), Size{2});
  EXPECT_EQ(value_from_byte<Size>(255), std::unexpected(std::string("Size 255")));
  EXPECT_EQ(value_from_byte<DoorKeyKind>(3), DoorKeyKind{3});
  EXPECT_EQ(value_from_byte<SeatForm>(3), SeatForm{3});
  EXPECT_EQ(value_from_byte<Dwellers>(3), std::unexpected(std::string("Dwellers 3")));
  EXPECT_EQ(value_from_byte<ContainerKind>(6), std::unexpected(std::string("ContainerKind 6")));
  EXPECT_EQ(value_from_byte<DoorKeyKind>(4), std::unexpected(std::string("DoorKeyKind 4")));
  EXPECT_EQ(value_from_byte<SeatForm>(4), std::unexpected(std::string("SeatForm 4")));
  // Ties the number to its name: byte 4 is Hump, the last form, as the table above has 5 refused.
  EXPECT_EQ(value_from_byte<DeckForm>(4), DeckForm::Hump);
}

// The reader's error texts use these names too, as in "Fire 4: 2 bytes left over", so renaming a
// kind changes those messages.
TEST(PropKind, PrintsItsName) {
  EXPECT_EQ(prop_kind_text(PropKind::Ladder), "Ladder");
  EXPECT_EQ(prop_kind_text(PropKind::Waystone), "Waystone");
  EXPECT_EQ(prop_kind_text(PropKind::Tree), "Tree");
}

}  // namespace
}  // namespace ov_world::props
