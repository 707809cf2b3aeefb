// Hand-written element bytes for the fields whose stored form differs from their value: flag bytes with
// stray bits, bytes read as booleans, presence bytes and scaled numbers.
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_realm {
namespace {

using sample::FieldWriter;
using sample::Section;

// A realm with one place (and its walk record) and one person, with section `tag` written by `write`, decoded.
std::expected<Realm, std::string> try_decode_with(std::uint8_t tag, const std::function<void(FieldWriter&)>& write) {
  sample::RealmBuilder b;
  const auto place = b.add_place({.name = b.text("a"), .centre = {1000, 1000}, .radius = 100});
  b.add_person(b.add_household(place));
  b.text("b");
  std::vector<Section> sections = sample::realm_sections(b.build());
  FieldWriter w;
  write(w);
  std::erase_if(sections, [&](const Section& s) { return s.tag == tag; });
  sections.push_back({tag, w.take()});
  return decode::decode_realm(sample::realm_file(sample::realm_body(sections)));
}

// The same, which must decode.
Realm decode_with(std::uint8_t tag, const std::function<void(FieldWriter&)>& write) {
  auto realm = try_decode_with(tag, write);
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

// A varint of `value` padded to `length` bytes (at most ten), as a writer may pad one.
void padded_varint(FieldWriter& w, std::uint64_t value, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) {
    const auto group = static_cast<std::uint8_t>(k < 9 ? (value >> (7 * k)) & 0x7F : (value >> 63) & 1);
    w.u8(k + 1 < length ? static_cast<std::uint8_t>(group | 0x80) : group);
  }
}

std::uint64_t zigzag_of(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// Section 10 with one place whose spots_4 are written by `write`, the rest empty.
std::expected<Realm, std::string> decode_spots(const std::function<void(FieldWriter&)>& write) {
  return try_decode_with(10, [&](FieldWriter& w) {
    w.count(1);
    for (int i = 0; i < 3; ++i) w.count(0);  // keyed_1, groups_2, keyed_3
    write(w);
    for (int i = 0; i < 12; ++i) w.count(0);
  });
}

// Long lists of spots with every flag, extreme values and varints padded up to ten bytes, read against their
// values: the spots read over bytes already out and those left to the checked reads (padded varints, the
// last bytes of the section) give the same fields; a refused value gives the checked read's text wherever
// the spot stands.
TEST(RealmFields, EverySpotReadsItsFieldsWhereverItStandsInItsSection) {
  struct Written {
    std::int64_t x, z;
    std::int16_t heading;
    std::uint32_t kind;
    std::int32_t number;
    std::uint8_t flags;
    std::uint32_t alt_name;
    std::int64_t ax, az, extra;
  };
  std::uint64_t seed = 99;
  const auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  const std::int64_t far[] = {0, 1, -1, 63, -64, 8191, -8192, 123456789, -987654321, INT64_MAX / 4, INT64_MIN / 4};
  const auto any_cm = [&] { return far[next(std::size(far))]; };
  std::vector<Written> spots;
  for (int k = 0; k < 120; ++k) {
    const std::int32_t numbers[] = {0, -1, 77, INT32_MIN, INT32_MAX};
    spots.push_back({any_cm(), any_cm(), static_cast<std::int16_t>(next(65536) - 32768),
                     static_cast<std::uint32_t>(next(2)), numbers[next(5)], static_cast<std::uint8_t>(next(256)),
                     static_cast<std::uint32_t>(next(2)), any_cm(), any_cm(), any_cm()});
  }
  // Each varint at its shortest, or now and then padded to up to ten bytes.
  const auto write = [&](FieldWriter& w, const Written& s) {
    const auto put = [&](std::uint64_t v) {
      std::size_t length = 1;
      while (length < 10 && (v >> (7 * length)) != 0) ++length;
      padded_varint(w, v, next(10) == 0 ? length + next(11 - length) : length);
    };
    put(zigzag_of(s.x));
    put(zigzag_of(s.z));
    w.i16(s.heading);
    put(s.kind);
    put(zigzag_of(s.number));
    w.u8(s.flags);
    if (s.flags & 2) put(s.alt_name);
    if (s.flags & 4) {
      put(zigzag_of(s.ax));
      put(zigzag_of(s.az));
    }
    if (s.flags & 8) put(zigzag_of(s.extra));
  };
  const auto read = decode_spots([&](FieldWriter& w) {
    w.count(spots.size());
    for (const Written& s : spots) write(w, s);
  });
  ASSERT_TRUE(read.has_value()) << read.error();
  const std::vector<Spot>& got = read->place_spots[0].spots_4;
  ASSERT_EQ(got.size(), spots.size());
  for (std::size_t k = 0; k < spots.size(); ++k) {
    SCOPED_TRACE(k);
    const Written& s = spots[k];
    EXPECT_EQ(got[k].position, (Point{static_cast<double>(s.x) / 100.0, static_cast<double>(s.z) / 100.0}));
    EXPECT_EQ(got[k].heading, static_cast<double>(s.heading) / 32767.0 * 3.141592653589793);
    EXPECT_EQ(got[k].kind, s.kind);
    EXPECT_EQ(got[k].number, s.number);
    EXPECT_EQ(got[k].flag, (s.flags & 1) != 0);
    EXPECT_EQ(got[k].alt_name, (s.flags & 2) ? std::optional<std::uint32_t>(s.alt_name) : std::nullopt);
    EXPECT_EQ(got[k].alt_point, (s.flags & 4) ? std::optional<Point>(Point{static_cast<double>(s.ax) / 100.0,
                                                                           static_cast<double>(s.az) / 100.0})
                                              : std::nullopt);
    EXPECT_EQ(got[k].extra, (s.flags & 8) ? std::optional<double>(static_cast<double>(s.extra) / 100.0) : std::nullopt);
  }

  // A name past the table, a number past the i32 range and a name past u32, in the first spot of a long list
  // and in the last one.
  struct Refused {
    const char* what;
    std::function<void(FieldWriter&)> bad;  // writes the kind and the number
    std::string text;                       // with {} for the byte after the refused value
  };
  const Refused refused[] = {
      {"kind past the table", [](FieldWriter& w) { w.name(2); }, "string 2 at byte {}: past the table"},
      {"kind past u32", [](FieldWriter& w) { w.varint(std::uint64_t{1} << 32); }, "4294967296 at byte {}: not a u32"},
      {"number past i32",
       [](FieldWriter& w) {
         w.name(1);
         w.zigzag(std::int64_t{1} << 31);
       },
       "2147483648 at byte {}: not an i32"},
  };
  for (const Refused& r : refused) {
    for (const bool first : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (first ? ", first" : ", last"));
      std::size_t after = 0;
      const auto bad = decode_spots([&](FieldWriter& w) {
        w.count(40);
        for (int k = 0; k < 40; ++k) {
          const bool this_one = first ? k == 0 : k == 39;
          w.point({1, 2});
          w.i16(5);
          if (this_one) {
            r.bad(w);
            after = w.bytes().size();
          } else {
            w.name(1);
          }
          if (!this_one || std::string_view(r.what) != "number past i32") w.i32(-3);
          w.u8(0x0F);
          w.name(0);
          w.point({3, 4});
          w.cm(5);
        }
      });
      ASSERT_FALSE(bad.has_value());
      EXPECT_EQ(bad.error(), "section 10: " + fmt::format(fmt::runtime(r.text), after));
    }
  }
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
