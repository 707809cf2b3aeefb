// The realm file's hash text: FNV-1a over the bytes, 16 lowercase hex digits, leading zeros kept.
#include "ov_realm/files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_realm::files {
namespace {

TEST(RealmFileHash, IsTheFnv1aHashOfTheBytesInSixteenLowercaseHexDigits) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {{}, "cbf29ce484222325"},
      {{'a'}, "af63dc4c8601ec8c"},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "85944171f73967e8"},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_text(c.bytes), c.text);
}

}  // namespace
}  // namespace ov_realm::files
