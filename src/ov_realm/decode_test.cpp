#include "ov_realm/decode.hpp"

#include "ov_platform/inflate.hpp"
#include "ov_realm/internal/sections.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ov_realm {
namespace {

using sample::FieldWriter;
using sample::Section;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::initializer_list<int> values) {
  Bytes out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A string table payload of `count` one-letter strings.
Bytes strings(int count) {
  FieldWriter w;
  w.count(static_cast<std::uint64_t>(count));
  for (int i = 0; i < count; ++i) {
    w.count(1);
    w.u8(static_cast<std::uint8_t>('a' + i % 26));
  }
  return w.take();
}

Bytes file_of(const std::vector<Section>& sections) { return sample::realm_file(sample::realm_body(sections)); }

std::string error_of(const Bytes& file) {
  const auto realm = decode::decode_realm(file);
  return realm ? std::string("(decoded)") : realm.error();
}

struct Case {
  std::string_view name;
  Bytes file;
  std::string_view error;
};

void expect_errors(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(error_of(c.file), c.error) << c.name;
}

TEST(DecodeRealm, RefusesBrokenContainersWithTheirTexts) {
  Bytes short_file = sample::realm_file({});
  short_file.resize(15);
  Bytes bad_magic = sample::realm_file({});
  bad_magic[3] = 'X';
  Bytes damaged = sample::realm_file(bytes_of({1, 1, 0}));
  damaged.resize(16);
  damaged.push_back(0xFF);  // block type 3: reserved
  Bytes cut = sample::realm_file(Bytes(1000, 7));
  cut.resize(cut.size() - 2);

  // A broken first section in a body whose stream then fails: the stream's failure is the error, as if the
  // whole body were inflated before any section is read.
  Bytes broken_then_cut_body = bytes_of({3, 0});
  broken_then_cut_body.resize(3000, 7);
  Bytes broken_then_cut = sample::realm_file(broken_then_cut_body);
  broken_then_cut.resize(broken_then_cut.size() - 2);
  Bytes broken_then_long = bytes_of({3, 0});
  broken_then_long.resize(20, 0);

  Bytes places_before_strings = bytes_of({1, 5});
  places_before_strings.resize(2 + 19);
  expect_errors({
      {"15 bytes", short_file, "not a realm file (no OVRM)"},
      {"magic differs in one byte", bad_magic, "not a realm file (no OVRM)"},
      {"version 2", sample::realm_file({}, 2), "version 2: this reads up to 1"},
      {"version 0", sample::realm_file({}, 0), "version 0: this reads up to 1"},
      {"too large", sample::realm_file({}, 1, 268435457), "body of 268435457 bytes: too large"},
      {"largest size passes the size check", sample::realm_file(bytes_of({1, 1, 0}), 1, 268435456),
       "body is 3 bytes, the header says 268435456"},
      {"more than declared", sample::realm_file(Bytes(20, 0), 1, 12), "inflating: more output than the declared size"},
      {"fewer than declared", sample::realm_file(Bytes(10, 0), 1, 12), "body is 10 bytes, the header says 12"},
      {"damaged stream", damaged, "inflating: invalid block type"},
      {"stream ends early", cut, "inflating: the stream ends early"},
      {"broken section, then the stream ends early", broken_then_cut, "inflating: the stream ends early"},
      {"broken section in more than declared", sample::realm_file(broken_then_long, 1, 12),
       "inflating: more output than the declared size"},
      {"broken section in fewer than declared", sample::realm_file(bytes_of({3, 0}), 1, 12),
       "body is 2 bytes, the header says 12"},
      {"tag without length", sample::realm_file(bytes_of({3})), "truncated at byte 1"},
      {"length past the body", sample::realm_file(bytes_of({3, 5, 0})), "truncated at byte 2"},
      {"length varint of 11 bytes",
       sample::realm_file(bytes_of({3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0})),
       "varint too long at byte 11"},
      {"unknown tag twice", file_of({{200, {}}, {200, {1, 2}}}), "section 200 twice"},
      {"known tag twice", file_of({{3, {0}}, {3, {}}}), "section 3 twice"},
      {"empty known section", file_of({{3, {}}}), "section 3: truncated at byte 0"},
      {"section read short", file_of({{3, {0, 1, 2, 3}}}), "section 3: 3 bytes left over"},
      {"places before the string table", file_of({{3, places_before_strings}, {1, strings(10)}}),
       "section 3: string 5 at byte 2: past the table"},
  });
}

TEST(DecodeRealm, AcceptsTheSmallestFilesAndSkipsUnknownSections) {
  const auto empty = decode::decode_realm(sample::realm_file({}));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->places.empty());
  EXPECT_FALSE(empty->level_grid.has_value());
  EXPECT_EQ(empty->way_graph.offsets.size(), 0u);

  const auto strings_only = decode::decode_realm(sample::realm_file(bytes_of({1, 1, 0})));
  ASSERT_TRUE(strings_only.has_value()) << strings_only.error();
  EXPECT_TRUE(strings_only->strings.empty());

  // Unknown tags are skipped unread; bytes after the end of the DEFLATE stream are ignored.
  Bytes file = file_of({{0, {9, 9, 9}}, {200, {1}}, {1, strings(2)}});
  file.insert(file.end(), {1, 2, 3, 4});
  const auto skipped = decode::decode_realm(file);
  ASSERT_TRUE(skipped.has_value()) << skipped.error();
  EXPECT_EQ(skipped->strings.size(), 2u);
  ASSERT_TRUE(skipped->file_bytes);
  EXPECT_EQ(*skipped->file_bytes, file);
}

// A file handed over becomes the record's copy of the file, and decodes as a borrowed one does, errors too.
TEST(DecodeRealm, AFileHandedOverDecodesAsABorrowedOneAndIsKept) {
  const Bytes file = sample::encode_realm(sample::sample_realm());
  const auto borrowed = decode::decode_realm(file);
  ASSERT_TRUE(borrowed.has_value()) << borrowed.error();
  Bytes handed = file;
  const std::uint8_t* bytes = handed.data();
  const auto kept = decode::decode_realm(std::move(handed));
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(sample::realm_difference(*kept, *borrowed), "");
  ASSERT_TRUE(kept->file_bytes);
  EXPECT_EQ(*kept->file_bytes, file);
  EXPECT_EQ(kept->file_bytes->data(), bytes);  // the same bytes, not a copy
  EXPECT_TRUE(handed.empty());  // NOLINT(bugprone-use-after-move): the call promises to leave it empty

  Bytes damaged = file;
  damaged[8] ^= 1;  // the declared size
  const auto refused = decode::decode_realm(damaged);
  ASSERT_FALSE(refused.has_value());
  Bytes handed_damaged = damaged;
  EXPECT_EQ(decode::decode_realm(std::move(handed_damaged)).error(), refused.error());
}

TEST(DecodeRealm, ReadsBackARealmThatUsesEverySection) {
  const Realm sample = sample::sample_realm();
  const Bytes file = sample::encode_realm(sample);
  const auto decoded = decode::decode_realm(file);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(sample::realm_difference(*decoded, sample), "");
  // Every section of the file is present and non-trivial.
  EXPECT_EQ(sample::realm_sections(sample).size(), 23u);
  EXPECT_EQ(sample::encode_realm(*decoded), file);

  // A few values whose scales differ from centimetres.
  const RealmInterior& inside = decoded->interiors.at(0);
  EXPECT_EQ(inside.openings.at(0).amount, 1.25);
  EXPECT_EQ(inside.openings.at(0).swing, -1);
  EXPECT_EQ(inside.fires.at(0).strength, 1.5);
  EXPECT_EQ(decoded->caves.at(0).marks.at(0).strength, 2.55);
  EXPECT_EQ(decoded->persons.at(0).value_a, -0.001);
  EXPECT_EQ(decoded->persons.at(0).value_b, 65.535);
  EXPECT_EQ(decoded->level_grid->levels.at(3), 255.99609375f);
  EXPECT_EQ(decoded->indoor_graphs.at(0).nodes.at(2), (Point3{2, 0, -0.5}));
  EXPECT_EQ(decoded->way_nodes.at(2).first, 0u);

  // The per-place lists.
  ASSERT_EQ(decoded->places_persons.size(), 2u);
  EXPECT_EQ(decoded->places_persons[0], (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(decoded->places_persons[1], (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(decoded->places_households[1], (std::vector<std::uint32_t>{1}));
}

TEST(DecodeRealm, BuildsTheWordTableOnceAndExactly) {
  sample::RealmBuilder b;
  for (const char* text : {"x", "Inn", "inn ", "inn", "cell", "none", "a", "b", "c", "inn"}) b.realm().strings.push_back(text);
  const auto realm = b.decode();
  const RealmWords* seen[2] = {nullptr, nullptr};
  std::thread t1([&] { seen[0] = &realm->words(); });
  std::thread t2([&] { seen[1] = &realm->words(); });
  t1.join();
  t2.join();
  EXPECT_EQ(seen[0], seen[1]);
  const RealmWords& words = realm->words();
  EXPECT_EQ(words.inn, 3u);
  EXPECT_EQ(words.cell, 4u);
  EXPECT_EQ(words.none, 5u);
  EXPECT_EQ(words.city, RealmWords::kNoWord);
}

// One failing payload for every error text of every section.
TEST(DecodeRealm, RefusesBrokenSectionsWithTheirTexts) {
  const auto one = [](std::uint8_t tag, Bytes payload) { return file_of({{1, strings(3)}, {tag, std::move(payload)}}); };
  // 20 places of 19 bytes each: below the 20 bytes a place count assumes.
  Bytes places = bytes_of({20});
  for (int i = 0; i < 20; ++i) {
    const Bytes place = bytes_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    places.insert(places.end(), place.begin(), place.end());
  }
  // A person of 20 bytes with age 4.
  const Bytes person_age_4 = bytes_of({1, 1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes persons_no_households = bytes_of({1, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A person whose place takes five varint bytes: its i16 finds one byte left.
  const Bytes person_cut = bytes_of({1, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0});

  expect_errors({
      {"1: empty", file_of({{1, {}}}), "section 1: truncated at byte 0"},
      {"1: count", file_of({{1, bytes_of({3, 0, 0})}}), "section 1: 3 items at byte 1: more than is left"},
      {"1: string past the end", file_of({{1, bytes_of({1, 5, 'a', 'b'})}}), "section 1: truncated at byte 2"},
      {"1: invalid utf-8", file_of({{1, bytes_of({1, 2, 'a', 0xFF})}}),
       "section 1: string: invalid utf-8 sequence of 1 bytes from index 1"},
      {"1: incomplete utf-8", file_of({{1, bytes_of({1, 1, 0xC3})}}),
       "section 1: string: incomplete utf-8 byte sequence from index 0"},
      {"2: before the strings", file_of({{2, bytes_of({0})}}), "section 2: string 0 at byte 1: past the table"},
      {"2: outline count", one(2, bytes_of({0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0})),
       "section 2: 3 items at byte 25: more than is left"},
      {"3: place count", one(3, places), "section 3: 20 items at byte 1: more than is left"},
      {"3: not an i32", one(3, bytes_of({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x80, 0x80, 0x80, 0x10})),
       "section 3: -2147483649 at byte 24: not an i32"},
      {"4: interior past u32", one(4, bytes_of({1, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x10})),
       "section 4: 4294967296 at byte 29: not a u32"},
      {"5: group members", one(5, bytes_of({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1, 2, 3, 4})),
       "section 5: 5 items at byte 20: more than is left"},
      {"6: graph count", one(6, bytes_of({2, 0, 0, 0, 0, 0, 0})), "section 6: 2 items at byte 1: more than is left"},
      {"6: node count", one(6, bytes_of({1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), "section 6: 3 items at byte 2: more than is left"},
      {"6: zero difference", one(6, bytes_of({1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})), "section 6: node 0: edge to 0"},
      {"7: age", one(7, person_age_4), "section 7: age 4"},
      {"7: fixed field cut", one(7, person_cut), "section 7: truncated at byte 20"},
      {"7: households missing", one(7, persons_no_households), "section 7: truncated at byte 21"},
      {"7: household count", one(7, bytes_of({0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
       "section 7: 3 items at byte 2: more than is left"},
      {"8: edge past the nodes", one(8, bytes_of({1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0})), "section 8: node 2: edge to 3"},
      {"8: line count", one(8, bytes_of({1, 0, 5, 0, 0, 0, 0})), "section 8: 5 items at byte 3: more than is left"},
      {"9: flagged zero difference", one(9, bytes_of({2, 0, 0, 0, 0, 1, 1, 0})), "section 9: node 0: edge to 0"},
      {"9: neighbour count", one(9, bytes_of({1, 0, 0, 5, 1})), "section 9: 5 items at byte 4: more than is left"},
      {"10: entry count", one(10, [] {
         Bytes b = bytes_of({1});
         b.resize(1 + 15);
         return b;
       }()),
       "section 10: 1 items at byte 1: more than is left"},
      {"11: row count", one(11, bytes_of({1, 1, 0, 0, 0, 0, 0, 0, 0})), "section 11: 1 items at byte 2: more than is left"},
      {"12: pair count", one(12, bytes_of({1, 2, 0, 0, 0})), "section 12: 2 items at byte 2: more than is left"},
      {"13: name past the table", one(13, bytes_of({1, 3, 0, 0, 0})), "section 13: string 3 at byte 2: past the table"},
      {"14: size", one(14, bytes_of({1, 0, 0, 0, 3, 3, 0, 0, 0, 0})), "section 14: size 3"},
      {"14: dwellers", one(14, bytes_of({1, 0, 0, 0, 2, 3, 0, 0, 0, 0})), "section 14: dwellers 3"},
      {"15: spawn size", one(15, bytes_of({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0})), "section 15: size 3"},
      {"15: tunnel count", one(15, bytes_of({1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0})), "section 15: 3 items at byte 5: more than is left"},
      {"16: levels", one(16, Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "section 16: 3\u00b2 levels: more than the section holds"},
      {"16: left over", one(16, Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "section 16: 1 bytes left over"},
      {"16: side not a u32", one(16, bytes_of({0x80, 0x80, 0x80, 0x80, 0x10, 0, 0})), "section 16: 4294967296 at byte 5: not a u32"},
      {"17: landing kind", one(17, bytes_of({0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), "section 17: landing kind 3"},
      {"18: wall kind", one(18, bytes_of({1, 3, 0, 0, 0, 0})), "section 18: wall kind 3"},
      {"19: beast kind", one(19, bytes_of({1, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), "section 19: beast kind 15"},
      {"19: mark count", one(19, bytes_of({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
       "section 19: 2 items at byte 26: more than is left"},
      {"20: empty", one(20, {}), "section 20: truncated at byte 0"},
      {"20: piece count", one(20, [] {
         Bytes b = bytes_of({1, 2});
         b.resize(2 + 17);
         return b;
       }()),
       "section 20: 2 items at byte 2: more than is left"},
      {"20: way node before the list", one(20, bytes_of({0, 0, 6, 0, 0, 0, 0, 0, 1, 11})), "section 20: way node 5: first -1"},
      {"21: not an i32", one(21, bytes_of({1, 0, 0, 0, 0, 0, 0x81, 0x80, 0x80, 0x80, 0x10, 0, 0})),
       "section 21: -2147483649 at byte 11: not an i32"},
      {"22: spot count", one(22, [] {
         Bytes b = bytes_of({1, 0, 3});
         b.resize(3 + 23);
         return b;
       }()),
       "section 22: 3 items at byte 3: more than is left"},
      {"23: point count", one(23, bytes_of({2, 0, 0, 0, 0, 0, 0, 0})), "section 23: 2 items at byte 1: more than is left"},
  });
}

// Breaks inside a body of a few megabytes, which comes out of the inflate in several steps while its
// sections are read: the texts are those of inflating the whole body first and reading it after.
TEST(DecodeRealm, RefusesBrokenLargeBodiesWithTheirTexts) {
  const Realm large = sample::large_realm({.places = 200, .buildings_per_place = 2, .persons = 3000, .seed = 3});
  const std::vector<Section> sections = sample::realm_sections(large);
  std::size_t largest = 0;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (sections[k].payload.size() > sections[largest].payload.size()) largest = k;
  }
  ASSERT_GT(sections[largest].payload.size(), 1u << 20);
  const auto with_largest = [&](auto change) {
    std::vector<Section> changed = sections;
    change(changed[largest].payload);
    return file_of(changed);
  };
  const Bytes whole = file_of(sections);
  const Bytes body = sample::realm_body(sections);
  Bytes cut_stream = whole;
  cut_stream.resize(16 + (whole.size() - 16) * 3 / 4);
  Bytes broken_stream = whole;
  broken_stream[16 + (whole.size() - 16) * 3 / 4] ^= 0xFF;

  expect_errors({
      {"stream cut short", cut_stream, "inflating: the stream ends early"},
      {"stream broken", broken_stream, "inflating: more output than the declared size"},
      {"header declares a byte more", sample::realm_file(body, 1, static_cast<std::uint32_t>(body.size() + 1)),
       "body is 2677807 bytes, the header says 2677808"},
      {"header declares a byte less", sample::realm_file(body, 1, static_cast<std::uint32_t>(body.size() - 1)),
       "inflating: more output than the declared size"},
      {"largest section one byte short", with_largest([](Bytes& payload) { payload.pop_back(); }),
       "section 8: truncated at byte 1444861"},
      {"largest section one byte over", with_largest([](Bytes& payload) { payload.push_back(0); }),
       "section 8: 1 bytes left over"},
      {"largest section cut in half", with_largest([](Bytes& payload) { payload.resize(payload.size() / 2); }),
       "section 8: truncated at byte 722431"},
  });
}

// The interiors and the walk graphs of a large body are read on threads of their own while the other
// sections are read in order: the outcome must still be the first failure in file order, with the text
// that section's reader gives.
TEST(DecodeRealm, SectionsReadAheadGiveTheOutcomeOfTheReadingInOrder) {
  const Realm large = sample::large_realm({.places = 400, .buildings_per_place = 1, .persons = 500, .seed = 7});
  const std::vector<Section> sections = sample::realm_sections(large);
  const auto index_of = [&](std::uint8_t tag) {
    for (std::size_t k = 0; k < sections.size(); ++k) {
      if (sections[k].tag == tag) return k;
    }
    return sections.size();
  };
  const std::size_t places = index_of(3), interiors = index_of(5), nets = index_of(8), spots = index_of(10);
  ASSERT_LT(spots, sections.size());
  ASSERT_GT(sections[interiors].payload.size(), 1u << 20);
  ASSERT_GT(sections[nets].payload.size(), 1u << 20);

  const auto cut = [](Bytes payload) {
    payload.resize(payload.size() / 2);
    return payload;
  };
  // What the section's reader says of a payload, read alone and in full.
  const auto reader_says = [&](std::size_t k, const Bytes& payload) {
    read::Cursor c(payload, large.strings.size());
    Realm scratch;
    const auto done = internal::read_section(sections[k].tag, c, scratch);
    if (!done) return fmt::format("section {}: {}", sections[k].tag, done.error());
    return fmt::format("section {}: {} bytes left over", sections[k].tag, c.left());
  };
  struct Change {
    std::string name;
    std::vector<std::size_t> cut;  // the sections cut in half
    std::size_t says;              // the section whose text is the outcome
  };
  const std::vector<Change> changes = {
      {"interiors cut", {interiors}, interiors},
      {"walk graphs cut", {nets}, nets},
      {"both cut: the interiors come first", {interiors, nets}, interiors},
      {"places and walk graphs cut: the places come first", {places, nets}, places},
      {"walk graphs and spots cut: the walk graphs come first", {nets, spots}, nets},
  };
  for (const Change& change : changes) {
    std::vector<Section> changed = sections;
    for (const std::size_t k : change.cut) changed[k].payload = cut(changed[k].payload);
    EXPECT_EQ(error_of(file_of(changed)), reader_says(change.says, changed[change.says].payload)) << change.name;
  }
  std::vector<Section> over = sections;
  over[interiors].payload.push_back(0);
  EXPECT_EQ(error_of(file_of(over)), "section 5: 1 bytes left over");

  // Whole, both come out as their readers read them alone.
  Realm alone;
  for (const std::size_t k : {interiors, nets}) {
    read::Cursor c(sections[k].payload, large.strings.size());
    ASSERT_TRUE(internal::read_section(sections[k].tag, c, alone).has_value());
  }
  const auto realm = decode::decode_realm(file_of(sections));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  EXPECT_TRUE(realm->interiors == alone.interiors);
  EXPECT_TRUE(realm->nets == alone.nets);
}

// The walk graphs' section read on several threads must give what reading it in order gives, graphs and
// error texts alike, wherever a payload breaks: the first graph in list order that fails decides, and a
// graph whose end the skimming finds differently from the reading must not pass unnoticed.
TEST(NetsReading, GivesWhatTheReadingInOrderGives) {
  const Realm realm = sample::large_realm({.places = 40, .buildings_per_place = 1, .persons = 10, .seed = 5});
  Bytes nets;
  for (const Section& s : sample::realm_sections(realm)) {
    if (s.tag == 8) nets = s.payload;
  }
  ASSERT_GT(nets.size(), 100'000u);
  struct Variant {
    std::string name;
    Bytes payload;
  };
  std::vector<Variant> variants = {{"whole", nets}};
  for (int k = 1; k <= 6; ++k) {
    const std::size_t at = nets.size() * static_cast<std::size_t>(k) / 7;
    for (const std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x00}, std::uint8_t{0x7F}}) {
      Bytes changed = nets;
      changed[at] = value;
      variants.push_back({fmt::format("byte {} set to {}", at, value), std::move(changed)});
    }
    Bytes cut = nets;
    cut.resize(at);
    variants.push_back({fmt::format("cut at {}", at), std::move(cut)});
  }
  // A run of continuation bytes makes a varint too long; the count of graphs too large for the payload.
  Bytes too_long = nets;
  std::fill_n(too_long.begin() + static_cast<std::ptrdiff_t>(nets.size() / 2), 12, std::uint8_t{0x81});
  variants.push_back({"a varint of twelve bytes", std::move(too_long)});
  Bytes more = nets;
  more.insert(more.end(), {1, 2, 3});
  variants.push_back({"bytes after the graphs", std::move(more)});
  variants.push_back({"count too large", bytes_of({0xFF, 0xFF, 0x03, 0, 0, 0, 0})});

  for (const Variant& v : variants) {
    read::Cursor in_order(v.payload, 0);
    Realm expected;
    const auto want = internal::read_nets(in_order, expected);
    for (const std::uint64_t batch_bytes : {std::uint64_t{1}, std::uint64_t{5000}}) {
      read::Cursor c(v.payload, 0);
      std::vector<RealmNet> got;
      internal::NetsReading reading;
      auto outcome = reading.start(c, got, 2, batch_bytes);
      std::uint64_t end = 0;
      if (outcome) outcome = reading.finish(end);
      ASSERT_EQ(outcome.has_value(), want.has_value()) << v.name << ": " << (want ? outcome.error() : want.error());
      if (!want) {
        EXPECT_EQ(outcome.error(), want.error()) << v.name;
        continue;
      }
      EXPECT_EQ(end, in_order.position()) << v.name;
      EXPECT_TRUE(got == expected.nets) << v.name;
    }
  }
}

// Graphs whose nodes take any number of bytes, a count and its differences of one byte or more, wherever
// they fall in the eight-byte words the finder looks at: each graph's end is found where its reading ends
// (a wrong end would only show as a slower reading, since a batch that ends elsewhere is read again), and
// the section reads on several threads as it reads in order.
TEST(NetsReading, FindsTheEndsOfGraphsWhateverTheirNodesTake) {
  std::uint64_t seed = 11;
  const auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  Realm realm;
  for (int g = 0; g < 80; ++g) {
    const auto nodes = static_cast<std::uint32_t>(2 + next(300));
    Path points;
    std::vector<sample::Edge> edges;
    for (std::uint32_t n = 0; n < nodes; ++n) {
      points.push_back({static_cast<double>(next(100000)) / 100, static_cast<double>(next(100)) / 100});
      // Mostly a few neighbours a little way on; now and then many (a count of two bytes) or one far off
      // (a difference of two bytes).
      const std::uint64_t k = next(16) == 0 ? next(160) : next(4);
      std::vector<std::uint32_t> to;
      for (std::uint64_t e = 0; e < k && n + 1 < nodes; ++e) {
        const std::uint64_t reach = next(8) == 0 ? nodes - n - 1 : std::min<std::uint64_t>(nodes - n - 1, 6);
        to.push_back(static_cast<std::uint32_t>(n + 1 + next(reach)));
      }
      std::sort(to.begin(), to.end());
      to.erase(std::unique(to.begin(), to.end()), to.end());
      for (const std::uint32_t t : to) edges.push_back({n, t});
    }
    std::vector<Path> lines(next(3), Path{{1, 2}, {3, 4}});
    realm.nets.push_back(sample::make_walk_record(std::move(points), edges, std::move(lines), 0, 1));
  }
  const Bytes payload = sample::section_payload(8, realm);
  // Graph by graph, the end found is where the graph's reading ends.
  read::Cursor walk(payload, 0);
  ASSERT_EQ(walk.count(4).value(), realm.nets.size());
  for (std::size_t g = 0; g < realm.nets.size(); ++g) {
    read::Cursor found = walk;
    ASSERT_TRUE(internal::find_net_end(found)) << g;
    RealmNet net;
    ASSERT_TRUE(internal::read_net(walk, net).has_value()) << g;
    ASSERT_EQ(found.position(), walk.position()) << g;
  }
  read::Cursor in_order(payload, 0);
  Realm expected;
  const auto read = internal::read_nets(in_order, expected);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_TRUE(expected.nets == realm.nets);
  for (const std::uint64_t batch_bytes : {std::uint64_t{1}, std::uint64_t{3000}}) {
    read::Cursor c(payload, 0);
    std::vector<RealmNet> got;
    internal::NetsReading reading;
    auto outcome = reading.start(c, got, 3, batch_bytes);
    std::uint64_t end = 0;
    if (outcome) outcome = reading.finish(end);
    ASSERT_TRUE(outcome.has_value()) << batch_bytes << ": " << outcome.error();
    EXPECT_EQ(end, payload.size()) << batch_bytes;
    EXPECT_TRUE(got == expected.nets) << batch_bytes;
  }
}

TEST(DecodeRealm, ReadsSectionEdgeCases) {
  // Section 20: 0x02 gives side only; a stored difference of 0 at node 0 links to itself; high bits ignored.
  sample::RealmBuilder b;
  b.realm().way_graph = sample::make_way_graph({{0, 0}, {1, 0}, {2, 0}}, {});
  Realm r = b.build();
  std::vector<Section> sections = sample::realm_sections(r);
  for (Section& s : sections) {
    if (s.tag == 20) s.payload = bytes_of({0, 0, 3, 0x01, 0, 0x02, 0xFD, 0x01});
  }
  const auto realm = decode::decode_realm(file_of(sections));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  EXPECT_EQ(realm->way_nodes[0], (WayNode{0, true, false}));
  EXPECT_EQ(realm->way_nodes[1], (WayNode{1, false, true}));
  EXPECT_EQ(realm->way_nodes[2], (WayNode{1, true, false}));

  // Section 16 of side 0 is a present grid without levels.
  sections = sample::realm_sections(Realm{});
  sections.push_back({16, bytes_of({0, 5, 5})});
  const auto grid = decode::decode_realm(file_of(sections));
  ASSERT_TRUE(grid.has_value()) << grid.error();
  ASSERT_TRUE(grid->level_grid.has_value());
  EXPECT_TRUE(grid->level_grid->levels.empty());

  // Section 16 of side 4294967295 is refused by the size check without allocating for the levels.
  EXPECT_EQ(error_of(file_of({{16, bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0})}})),
            "section 16: 4294967295\u00b2 levels: more than the section holds");
}

TEST(ReadAdjacency, BuildsBothDirectionsSorted) {
  const Bytes path = bytes_of({1, 1, 1, 1, 0});
  read::Cursor c(path, 0);
  const auto adjacency = decode::read_adjacency(c, 3, 0);
  ASSERT_TRUE(adjacency.has_value());
  EXPECT_EQ(adjacency->offsets, (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(adjacency->neighbours, (std::vector<std::uint32_t>{1, 0, 2, 1}));

  // Node 2 of 4 with neighbours 4 and 9 is written 2, 2, 5; with flag width 1 and the second flagged 2, 4, 11.
  const Bytes flagged = bytes_of({0, 0, 2, 4, 11, 0, 0, 0, 0, 0, 0, 0});
  read::Cursor c2(flagged, 0);
  const auto flags = decode::read_adjacency(c2, 10, 1);
  ASSERT_TRUE(flags.has_value()) << flags.error();
  EXPECT_EQ(flags->neighbours, (std::vector<std::uint32_t>{4, 9, 2, 2}));
  EXPECT_EQ(flags->flags, (std::vector<std::uint8_t>{0, 1, 0, 1}));

  const Bytes none;
  read::Cursor c3(none, 0);
  EXPECT_EQ(decode::read_adjacency(c3, 0, 1)->offsets, (std::vector<std::uint32_t>{0}));

  // A difference that wraps past 2^64 to a lower node is an edge to that node.
  const Bytes wrap = bytes_of({0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  read::Cursor c4(wrap, 0);
  const auto wrapped = decode::read_adjacency(c4, 2, 0);
  ASSERT_TRUE(wrapped.has_value()) << wrapped.error();
  EXPECT_EQ(wrapped->neighbours, (std::vector<std::uint32_t>{1, 0}));

  // Node 0 lists node 2 and node 1 wraps around to node 0: node 0's slice is sorted all the same; an edge
  // listed from both ends keeps both copies.
  const Bytes twice = bytes_of({2, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0});
  read::Cursor c5(twice, 0);
  const auto sorted = decode::read_adjacency(c5, 3, 0);
  ASSERT_TRUE(sorted.has_value()) << sorted.error();
  EXPECT_EQ(sorted->offsets, (std::vector<std::uint32_t>{0, 3, 5, 6}));
  EXPECT_EQ(sorted->neighbours, (std::vector<std::uint32_t>{1, 1, 2, 0, 0, 0}));
}

// Blocks of random graphs, written with short and long varints (non-minimal ones and differences that wrap
// past 2^64 among them) and followed by 0 to 20 bytes of something else, against slices built from the edge
// list directly: the walk over plain pointers and the cursor's reads it leaves a node to give one result,
// wherever in a node the walk stops and however far the block ends from the payload's end.
TEST(ReadAdjacency, GivesTheSlicesOfItsEdgeListWhateverTheVarintsLengthsAndTheBytesAfter) {
  std::uint64_t seed = 7;
  const auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  const auto put = [](Bytes& out, std::uint64_t v, std::size_t extra) {
    // `extra` more bytes than the value needs, as a writer may pad a varint; at most ten in all.
    std::size_t length = 1;
    while (length < 10 && (v >> (7 * length)) != 0) ++length;
    length = std::min<std::size_t>(10, length + extra);
    for (std::size_t k = 0; k < length; ++k) {
      const auto group = static_cast<std::uint8_t>((v >> (7 * k)) & 0x7F);
      out.push_back(k + 1 < length ? static_cast<std::uint8_t>(group | 0x80) : group);
    }
  };
  int wrapped_blocks = 0;
  for (int block = 0; block < 300; ++block) {
    const std::uint64_t nodes = 1 + next(24);
    Bytes bytes;
    std::vector<std::vector<std::uint32_t>> slices(nodes);
    bool wraps = false;
    for (std::uint64_t i = 0; i < nodes; ++i) {
      // Edges to higher nodes, now and then one to a lower node by a difference that wraps.
      std::vector<std::uint64_t> differences;
      std::uint64_t t = i;
      while (next(3) != 0) {
        if (next(6) == 0 && i > 0) {
          const std::uint64_t to = next(i);
          if (to == t) continue;
          differences.push_back(to - t);  // wraps modulo 2^64 when `to` is below `t`
          t = to;
          wraps = true;
          continue;
        }
        if (t + 1 >= nodes) break;
        const std::uint64_t to = t + 1 + next(nodes - t - 1);
        differences.push_back(to - t);
        t = to;
      }
      put(bytes, differences.size(), next(8) == 0 ? 1 + next(2) : 0);
      std::uint64_t at = i;
      for (const std::uint64_t d : differences) {
        put(bytes, d, next(8) == 0 ? 1 + next(3) : 0);
        at += d;
        slices[i].push_back(static_cast<std::uint32_t>(at));
        slices[at].push_back(static_cast<std::uint32_t>(i));
      }
    }
    wrapped_blocks += wraps ? 1 : 0;
    std::vector<std::uint32_t> offsets = {0};
    std::vector<std::uint32_t> neighbours;
    for (std::vector<std::uint32_t>& slice : slices) {
      std::sort(slice.begin(), slice.end());
      neighbours.insert(neighbours.end(), slice.begin(), slice.end());
      offsets.push_back(static_cast<std::uint32_t>(neighbours.size()));
    }
    const std::size_t block_size = bytes.size();
    bytes.insert(bytes.end(), next(21), 0x81);
    SCOPED_TRACE(
        fmt::format("block {}: {} nodes, {} bytes and {} after", block, nodes, block_size, bytes.size() - block_size));
    read::Cursor c(bytes, 0);
    const auto adjacency = decode::read_adjacency(c, nodes, 0);
    ASSERT_TRUE(adjacency.has_value()) << adjacency.error();
    EXPECT_EQ(adjacency->offsets, offsets);
    EXPECT_EQ(adjacency->neighbours, neighbours);
    EXPECT_EQ(c.position(), block_size);
  }
  EXPECT_GT(wrapped_blocks, 50);

  // A difference of 0, or one past the last node, is refused with the node and the edge's end, whether it
  // comes early in a long block or among the last bytes.
  for (const std::size_t after : {0u, 3u, 16u}) {
    Bytes zero = bytes_of({2, 1, 0});
    zero.insert(zero.end(), after, 0);
    read::Cursor c(zero, 0);
    EXPECT_EQ(decode::read_adjacency(c, 3, 0).error(), "node 0: edge to 1");
    Bytes past = bytes_of({1, 1, 1, 2});
    past.insert(past.end(), after, 0);
    read::Cursor c2(past, 0);
    EXPECT_EQ(decode::read_adjacency(c2, 3, 0).error(), "node 1: edge to 3");
  }
}

// A block still being inflated: the count pass walks the bytes out with plain pointers and leaves the rest
// to the cursor, which waits. Given a few bytes at a time by another thread, it reads what the whole block
// reads; given only part of it, it fails as the whole block cut there fails. A node's count past the bytes
// left is refused with the cursor's own text, whether the count comes early in a long block or last.
TEST(ReadAdjacency, ReadsTheSameWhileItsBytesArriveAndRefusesACountPastTheBytesLeft) {
  constexpr std::uint32_t kNodes = 300;
  std::vector<sample::Edge> edges;
  for (std::uint32_t n = 0; n < kNodes; ++n) {
    edges.push_back({n, (n + 1) % kNodes});
    if (n + 7 < kNodes) edges.push_back({n, n + 7});
    if (n % 5 == 0 && n + 200 < kNodes) edges.push_back({n, n + 200});  // a two-byte difference
  }
  const sample::GraphLinks links = sample::graph_links(kNodes, edges);
  FieldWriter w;
  w.adjacency(links.offsets, links.neighbours, links.flags, 0);
  w.raw(bytes_of({9, 9, 9}));
  const Bytes block = w.take();
  const std::uint64_t block_size = block.size() - 3;

  for (const std::uint64_t step : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{64}}) {
    ov_platform::inflate::Progress progress;
    std::jthread inflater([&] {
      for (std::uint64_t out = 0; out < block.size(); out += step) {
        progress.publish(out);
        std::this_thread::yield();
      }
      progress.publish(block.size());
      progress.finish();
    });
    read::Cursor c(block, 0, &progress, 0);
    const auto adjacency = decode::read_adjacency(c, kNodes, 0);
    ASSERT_TRUE(adjacency.has_value()) << step << ": " << adjacency.error();
    EXPECT_EQ(adjacency->offsets, links.offsets) << step;
    EXPECT_EQ(adjacency->neighbours, links.neighbours) << step;
    EXPECT_EQ(c.position(), block_size) << step;
  }
  // Short of the whole block, the first read that needs a byte not out fails as the cursor's reads, one
  // value after another, fail there.
  const auto first_failure = [&](read::Cursor c) -> std::string {
    for (std::uint32_t i = 0; i < kNodes; ++i) {
      const auto k = c.count(1);
      if (!k) return k.error();
      for (std::uint64_t e = 0; e < *k; ++e) {
        if (const auto v = c.varint(); !v) return v.error();
      }
    }
    return "";
  };
  for (const std::uint64_t out : {std::uint64_t{1}, block_size / 3, block_size - 1}) {
    ov_platform::inflate::Progress progress;
    progress.publish(out);
    progress.finish();
    read::Cursor arriving(block, 0, &progress, 0);
    const std::string want = first_failure(arriving);
    ASSERT_EQ(want.rfind("truncated at byte ", 0), 0u) << out << ": " << want;
    const auto got = decode::read_adjacency(arriving, kNodes, 0);
    ASSERT_FALSE(got.has_value()) << out;
    EXPECT_EQ(got.error(), want) << out;
  }
  // Node 2 of three lists more neighbours than bytes are left after its count: as the last bytes, or with
  // bytes after it that still fall short.
  for (const std::size_t after : {0u, 40u}) {
    Bytes counted = bytes_of({1, 1, 1, 1, 127});
    counted.insert(counted.end(), after, 0);
    read::Cursor c(counted, 0);
    const auto refused = decode::read_adjacency(c, 3, 0);
    ASSERT_FALSE(refused.has_value()) << after;
    EXPECT_EQ(refused.error(), "127 items at byte 5: more than is left") << after;
  }
}

}  // namespace
}  // namespace ov_realm
