// Hand-written element bytes for the fields whose stored form differs from their value: flag bytes with
// stray bits, bytes read as booleans, presence bytes and scaled numbers.
#include "ov_realm/decode.hpp"
#include "ov_realm/testing/realm_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ov_realm {
namespace {

using testing::FieldWriter;
using testing::Section;

// A realm with one place (and its walk record) and one person, with section `tag` written by `write`.
Realm decode_with(std::uint8_t tag, const std::function<void(FieldWriter&)>& write) {
  testing::RealmBuilder b;
  const auto place = b.add_place({.name = b.text("a"), .centre = {1000, 1000}, .radius = 100});
  b.add_person(b.add_household(place));
  b.text("b");
  std::vector<Section> sections = testing::realm_sections(b.build());
  FieldWriter w;
  write(w);
  std::erase_if(sections, [&](const Section& s) { return s.tag == tag; });
  sections.push_back({tag, w.take()});
  auto realm = decode::decode_realm(testing::realm_file(testing::realm_body(sections)));
  EXPECT_TRUE(realm.has_value()) << (realm ? "" : realm.error());
  return realm ? std::move(*realm) : Realm{};
}

void write_spot(FieldWriter& w, std::uint8_t flags) {
  w.point({1, 2});
  w.i16(32767);
  w.name(0);
  w.i32(0);
  w.u8(flags);
  if (flags & 2) w.name(1);
  if (flags & 4) w.point({3, 4});
  if (flags & 8) w.cm(5);
}

TEST(RealmFields, BuildingFlagsUseTheirLowestFiveBits) {
  const Realm r = decode_with(4, [](FieldWriter& w) {
    w.count(1);
    w.u32(0);
    for (int i = 0; i < 3; ++i) w.name(0);
    w.u32le(0x04030201);
    for (int i = 0; i < 2; ++i) w.cm(1000);
    w.i16(0);
    w.i16(32767);
    for (int i = 0; i < 6; ++i) w.cm(1);
    w.ucm(1);
    w.ucm(1);
    w.varint(0x25);
    w.opt(std::nullopt);
  });
  ASSERT_EQ(r.buildings.size(), 1u);
  const RealmBuilding& b = r.buildings[0];
  EXPECT_TRUE(b.flag_0 && b.flag_2);
  EXPECT_FALSE(b.flag_1 || b.flag_3 || b.flag_4);
  EXPECT_EQ(b.tag_bits, 0x04030201u);
  EXPECT_FALSE(b.interior.has_value());
}

TEST(RealmFields, SpotFlagsReadTheirOptionalFieldsInOrder) {
  const Realm r = decode_with(10, [](FieldWriter& w) {
    w.count(1);
    w.count(0);  // keyed_1
    w.count(0);  // groups_2
    w.count(0);  // keyed_3
    w.count(3);  // spots_4
    write_spot(w, 0x01);
    write_spot(w, 0x0E);
    write_spot(w, 0xF0);
    for (int i = 0; i < 12; ++i) w.count(0);
  });
  ASSERT_EQ(r.place_spots.size(), 1u);
  const auto& spots = r.place_spots[0].spots_4;
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_TRUE(spots[0].flag);
  EXPECT_FALSE(spots[0].alt_name || spots[0].alt_point || spots[0].extra);
  EXPECT_FALSE(spots[1].flag);
  EXPECT_EQ(spots[1].alt_name, 1u);
  EXPECT_EQ(spots[1].alt_point, (Point{3, 4}));
  EXPECT_EQ(spots[1].extra, 5.0);
  EXPECT_FALSE(spots[2].flag || spots[2].alt_name || spots[2].alt_point || spots[2].extra);
  EXPECT_EQ(spots[2].heading, 3.141592653589793);
}

TEST(RealmFields, ShopFlagsAndPersonBytes) {
  const Realm trade = decode_with(22, [](FieldWriter& w) {
    w.count(1);
    w.count(1);
    w.u32(7);
    w.u8(11);
    w.i32(-1);
    w.i32(4);
    w.u32(0);
    w.u8(0xFD);
    w.name(1);
    w.count(0);
  });
  ASSERT_EQ(trade.places_trade.size(), 1u);
  const RealmShop& shop = trade.places_trade[0].shops.at(0);
  EXPECT_TRUE(shop.flag_a);
  EXPECT_FALSE(shop.flag_b);
  EXPECT_EQ(shop.trade_kind, 11);
  EXPECT_EQ(shop.value_b, -1);

  const Realm people = decode_with(7, [](FieldWriter& w) {
    w.count(1);
    w.u32le(42);
    w.name(0);
    w.name(0);
    w.u8(2);  // only a stored 1 sets flag_a
    w.u8(3);
    w.u8(9);
    for (int i = 0; i < 3; ++i) w.name(0);
    w.u32(0);
    w.u32(0);
    w.name(0);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u8(7);
    w.count(1);
    w.u32(0);
    for (int i = 0; i < 3; ++i) w.u32(0);
    w.name(0);
    w.i32(0);
    w.name(0);
    w.boolean(false);
    w.count(2);
    w.u32(0);
    w.u32(0);  // a member listed twice stays twice
  });
  ASSERT_EQ(people.persons.size(), 1u);
  EXPECT_FALSE(people.persons[0].flag_a);
  EXPECT_TRUE(people.persons[0].fiddler);
  EXPECT_EQ(people.persons[0].value_a, -0.001);
  EXPECT_EQ(people.persons[0].value_b, 65.535);
  EXPECT_EQ(people.households.at(0).members, (std::vector<std::uint32_t>{0, 0}));
}

TEST(RealmFields, PresenceBytesAndScaledNumbers) {
  const Realm camps = decode_with(14, [](FieldWriter& w) {
    w.count(2);
    w.point({1, 2});
    w.u8(7);  // any non-zero presence byte reads the length
    w.cm(3.5);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.boolean(false);
    w.name(0);
    w.i32(0);
    w.point({1, 2});
    w.u8(0);
    w.u8(2);
    w.u8(2);
    w.u8(0);
    w.boolean(true);
    w.name(0);
    w.i32(0);
  });
  ASSERT_EQ(camps.camp_sites.size(), 2u);
  EXPECT_EQ(camps.camp_sites[0].extra, 3.5);
  EXPECT_FALSE(camps.camp_sites[1].extra.has_value());
  EXPECT_EQ(camps.camp_sites[1].size, 2);

  const Realm herds = decode_with(19, [](FieldWriter& w) {
    w.count(1);
    w.u8(0);
    w.u8(0);
    w.u32(0);
    w.i32(-1);
    w.varint(0x100000005);  // keeps its low 32 bits
    w.varint(0);
    w.u32le(0);
    w.u8(0x07);
    w.count(0);
    w.point({});
    w.ucm(0);
    w.point({});
  });
  ASSERT_EQ(herds.herds.size(), 1u);
  EXPECT_EQ(herds.herds[0].count, 5u);
  EXPECT_TRUE(herds.herds[0].flag0 && herds.herds[0].flag1 && herds.herds[0].flag2);
  EXPECT_FALSE(herds.herds[0].option_3 || herds.herds[0].option_4 || herds.herds[0].option_7);

  const Realm header = decode_with(2, [](FieldWriter& w) {
    w.name(0);
    w.name(1);
    w.u32le(99);
    w.ucm(2048);
    w.i32(0);
    w.i32(2048);
    w.u32(0);
    w.u8(0x06);  // no centre point, but its bytes are read
    w.point({5, 6});
    w.ucm(0);
    for (int i = 0; i < 2; ++i) {
      w.point({});
      w.i16(-32768);
    }
    w.point({});
    w.count(1);
    w.point({-1, -2});  // absolute, not a difference
  });
  EXPECT_FALSE(header.header.centre_point.has_value());
  EXPECT_TRUE(header.header.flag_b && header.header.flag_c);
  EXPECT_LT(header.header.horse_start.heading, -3.141592653589793);
  EXPECT_EQ(header.header.outline, (Path{{-1, -2}}));
  EXPECT_EQ(header.header.half_extent, 2048.0);
}

TEST(RealmFields, ShapeFlagsIgnoreTheirHighBits) {
  const Realm places = decode_with(3, [](FieldWriter& w) {
    w.count(1);
    for (int i = 0; i < 4; ++i) w.name(0);
    w.point({1000, 1000});
    w.ucm(100);
    w.u32(0);
    w.u32(0);
    w.count(0);
    w.count(0);
    w.count(2);  // shapes
    w.path({});
    w.name(0);
    w.u8(0xFC);  // bits 2 to 7 are ignored
    w.path({});
    w.name(0);
    w.u8(0x03);
    w.point({1, 1});
    w.path({{1, 0}, {2, 0}});
    for (int i = 0; i < 6; ++i) w.count(0);
    w.i32(0);
  });
  const auto& shapes = places.places.at(0).shapes;
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_FALSE(shapes[0].has_mark || shapes[0].trail);
  EXPECT_EQ(shapes[0].mark, (Point{0, 0}));
  EXPECT_TRUE(shapes[1].has_mark);
  EXPECT_EQ(shapes[1].trail, (Path{{1, 0}, {2, 0}}));
}

}  // namespace
}  // namespace ov_realm
