/*
 * Feeds JSON texts to `parse` and checks the manifest or the error that comes back. Most cases
 * start from a valid document made by `with_lists` and `file` and change one piece of its text, so
 * a refusal can be put down to that piece. Errors are compared by kind, and often by message,
 * because the message names the field, position or path at fault. Nothing is read from or written
 * to disk.
 */
#include "ov_update/manifest.hpp"

#include "ov_update/testing/release.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ov_update::manifest {
namespace {

// Has the right form, which is all `parse` can judge, as it never sees the files' contents.
const std::string kSha(64, 'a');

std::expected<Manifest, UpdateError> parse_text(std::string_view text) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A manifest whose "files" list is `files` (JSON) and whose packs are `packs` (JSON).
std::string with_lists(std::string_view files, std::string_view packs = "") {
  // Doubled braces are literal ones to `fmt::format`. Later tests search this text for
  // `"version":7` and `"protocol":3`, so those values and the spacing must stay in step with them.
  return fmt::format(R"({{"platform":"linux-x86_64","version":7,"protocol":3,"binary":{{"sha256":"{}","size":1}},)"
                     R"("files":[{}],"packs":[{}]}})",
                     kSha, files, packs);
}

// `digit` gives a second file a different digest, or with 'A' a malformed one. The path goes in
// unescaped, so a caller must escape it for JSON first.
std::string file(std::string_view path, char digit = 'a') {
  return fmt::format(R"({{"path":"{}","sha256":"{}","size":1}})", path, std::string(64, digit));
}

TEST(ManifestParse, ReadsTheObjectForm) {
  const auto manifest = parse_text(testing::Release(12).file("assets/a.bin", "aaa").pack({{"p/b", "b"}}).json());
  // The streamed text is evaluated just when the assertion fails, so `error()` is not called on a
  // manifest that parsed.
  ASSERT_TRUE(manifest.has_value()) << manifest.error().text();
  EXPECT_EQ(manifest->platform, "linux-x86_64");
  EXPECT_EQ(manifest->version, 12u);
  EXPECT_EQ(manifest->protocol, 3u);
  ASSERT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->files[0].path, "assets/a.bin");
  EXPECT_EQ(manifest->files[0].sha256, testing::sha_of("aaa"));
  EXPECT_EQ(manifest->files[0].size, 3u);
  ASSERT_EQ(manifest->packs.size(), 1u);
  EXPECT_EQ(manifest->packs[0].files[0].path, "p/b");
}

TEST(ManifestParse, ReadsThePositionalFormAndSkipsUnknownKeys) {
  // By position: platform, version 5, protocol 3, the binary as digest and size 2, one file as
  // path, digest and size 1, and an empty pack list.
  const std::string positional = fmt::format(R"(["linux-x86_64",5,3,["{}",2],[["a","{}",1]],[]])", kSha, kSha);
  const auto manifest = parse_text(positional);
  ASSERT_TRUE(manifest.has_value()) << manifest.error().text();
  EXPECT_EQ(manifest->version, 5u);
  EXPECT_EQ(manifest->binary.size, 2u);
  EXPECT_EQ(manifest->files[0].path, "a");

  std::string noted = with_lists(file("a"));
  // Position 1 is just after the opening brace, so the extra key comes first and its nested value
  // has to be skipped whole.
  noted.insert(1, R"("notes":{"any":[1,2,{"x":null}]},)");
  EXPECT_TRUE(parse_text(noted).has_value());
}

TEST(ManifestParse, RefusesMalformedDocumentsAsUnreadable) {
  struct Case {
    const char* name;
    std::string text;
    std::string contains;  // a part of the error's text
  };
  const std::string good = with_lists(file("a"));
  std::string capital = good;
  // The 9 characters replaced are the seven letters and two quotes. The renamed key is skipped as
  // unknown, so the error is about the missing one.
  capital.replace(capital.find("\"version\""), 9, "\"Version\"");
  std::string repeated = good;
  // Both copies hold 7: a repeat is refused even when the values agree.
  repeated.insert(1, R"("version":7,)");
  const auto with_version = [&](std::string_view v) {
    std::string text = good;
    text.replace(text.find("\"version\":7"), 11, fmt::format("\"version\":{}", v));
    return text;
  };
  std::string big_protocol = good;
  // This is 2 to the power 32, one more than the largest u32.
  big_protocol.replace(big_protocol.find("\"protocol\":3"), 12, "\"protocol\":4294967296");
  // The digest cases lie on both sides of 64 digits, and each array case is shorter than its
  // record. Where "unreadable" is the expected part, the exact wording is left open.
  const Case cases[] = {
      {"capitalised key", capital, "missing field `version`"},
      {"repeated key", repeated, "duplicate field `version`"},
      {"negative", with_version("-1"), "unreadable"},
      {"fraction", with_version("1.5"), "unreadable"},
      {"exponent", with_version("1e3"), "unreadable"},
      {"past u64", with_version("18446744073709551616"), "unreadable"},
      {"protocol past u32", big_protocol, "unreadable"},
      {"upper-case digest", with_lists(file("a", 'A')), "a SHA-256 is 64 lower-case hex digits"},
      {"63 digits", fmt::format(R"(["linux-x86_64",5,3,["{}",2],[],[]])", std::string(63, 'a')),
       "a SHA-256 is 64 lower-case hex digits"},
      {"65 digits", fmt::format(R"(["linux-x86_64",5,3,["{}",2],[],[]])", std::string(65, 'a')),
       "a SHA-256 is 64 lower-case hex digits"},
      {"five elements", fmt::format(R"(["linux-x86_64",5,3,["{}",2],[]])", kSha), "struct Manifest with 6 elements"},
      {"short file", with_lists(R"(["a"])"), "struct File with 3 elements"},
      {"short binary", R"(["linux-x86_64",5,3,["x"],[],[]])", "struct Binary with 2 elements"},
      {"short pack", with_lists("", R"(["x"])"), "struct Pack with 2 elements"},
      {"trailing text", good + " x", "trailing characters"},
      {"byte order mark", "\xEF\xBB\xBF" + good, "line 1 column 1"},
      {"not json", "{", "unreadable"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_text(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed.error().kind(), UpdateError::Kind::Unreadable) << c.name;
    EXPECT_NE(parsed.error().text().find(c.contains), std::string::npos) << c.name << ": " << parsed.error().text();
  }
  EXPECT_TRUE(parse_text(good + " \r\n\t").has_value());
  // The largest u64 is accepted, while the value one higher is refused in the table above.
  EXPECT_EQ(parse_text(with_version("18446744073709551615"))->version, 18446744073709551615u);
}

TEST(ManifestParse, RefusesAnyByteButWhiteSpaceAfterTheDocument) {
  using namespace std::string_literals;
  const std::string good = with_lists(file("a"));
  // The position is that of the first offending byte, with lines and columns counted from 1.
  const auto trailing = [](std::size_t line, std::size_t column) {
    return fmt::format("unreadable: trailing characters at line {} column {}", line, column);
  };
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"a word", good + " x", trailing(1, good.size() + 2)},
      {"a second object", good + "\n {}", trailing(2, 2)},
      // The JSON parser stops at a NUL byte, but the bytes after it are still the document's.
      {"a NUL and more", good + "\0garbage {"s, trailing(1, good.size() + 1)},
      {"a NUL after white space", good + "\r\n\t\0"s, trailing(2, 2)},
      {"a NUL alone", good + "\0"s, trailing(1, good.size() + 1)},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_text(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed.error().kind(), UpdateError::Kind::Unreadable) << c.name;
    EXPECT_EQ(parsed.error().text(), c.error) << c.name;
  }
  // A fault before the end keeps its own message, placed where the reader stood.
  const auto early = parse_text("{\"platform\" 1}\0"s);
  // Column 13 is the digit 1, where a colon was due: the brace takes column 1, the quoted key 2 to
  // 11 and the space 12. The NUL at the end does not change the message.
  ASSERT_FALSE(early.has_value());
  EXPECT_TRUE(early.error().text().ends_with(" at line 1 column 13")) << early.error().text();
  EXPECT_TRUE(parse_text(good + " \r\n\t").has_value());
}

TEST(ManifestParse, RefusesUnsafePathsNamingThem) {
  // The groups are: empty, absolute or dotted segments; names ending in a dot or space; drive,
  // backslash and control characters; the ".part" ending in any segment; the updater's own names;
  // and device names. The last three are matched in any case. A device name counts even with an
  // extension, with a space or no-break space before the dot, or with a superscript digit.
  const char* const unsafe[] = {
      "",        "/a",          "a/",     "a//b",       "./a",       "a/../b",  "a.",          "a ",
      "C:/x",    "a\\b",        "a\tb",   "x.part",     "x.PART",    "x.part/y", "Manifest.JSON", "OMBREVEL.exe",
      "ombrevel", "aux.txt",    "sub/Aux .log", "com1", "LPT\u00B9.dat", "COM0.bin", "conout$", "nul/x",
      "con\u00A0.txt",
  };
  for (const char* path : unsafe) {
    // A raw tab inside a JSON string would be refused as malformed, so it is escaped to let the
    // path rules see it.
    const auto parsed = parse_text(with_lists(file(path == std::string_view("a\tb") ? "a\\tb" : path)));
    // In JSON, backslash and b together mean a backspace character, so the unescaped text would
    // test a different path.
    if (std::string_view(path) == "a\\b") {
      // JSON needs the backslash escaped.
      const auto escaped = parse_text(with_lists(file("a\\\\b")));
      ASSERT_FALSE(escaped.has_value());
      EXPECT_EQ(escaped.error().text(), "unsafe path in the manifest: a\\b");
      continue;
    }
    ASSERT_FALSE(parsed.has_value()) << path;
    EXPECT_EQ(parsed.error().kind(), UpdateError::Kind::UnsafePath) << path << ": " << parsed.error().text();
  }
  // Near misses of the rules: two digits after "com", a device name as a mere prefix or as the
  // extension, a leading space, ".part" not at the end, and the updater's own names below the top
  // folder.
  const char* const safe[] = {"com10", "console", "auxiliary", ".con", "a.con", "x/nully", " con.txt",
                              "x.part.bin", "part", "bin/ombrevel.exe", "sub/manifest.json", "donn\u00E9es/\u00E9t\u00E9.bin"};
  for (const char* path : safe) {
    const auto parsed = parse_text(with_lists(file(path)));
    EXPECT_TRUE(parsed.has_value()) << path << ": " << parsed.error().text();
  }
}

TEST(ManifestParse, CaseBlindRepeatsAreUnsafeNamingTheLaterPath) {
  // The digests differ, so the clash is by path alone. "files" are checked before packs, which
  // makes the pack's path the later one.
  const auto pack = parse_text(with_lists(file("Data/A.bin"), fmt::format(R"({{"sha256":"{}","files":[{}]}})", kSha,
                                                                          file("data/a.bin", 'b'))));
  ASSERT_FALSE(pack.has_value());
  EXPECT_EQ(pack.error().text(), "unsafe path in the manifest: data/a.bin");

  // Case folding must reach past ASCII: the two paths differ in the case of accented letters too.
  const auto accented = parse_text(with_lists(file("donn\u00E9es/\u00E9t\u00E9.bin") + "," +
                                              file("DONN\u00C9ES/\u00C9T\u00C9.bin", 'b')));
  ASSERT_FALSE(accented.has_value());
  EXPECT_EQ(accented.error().kind(), UpdateError::Kind::UnsafePath);

  // Uniqueness is asked of paths, not of digests.
  EXPECT_TRUE(parse_text(with_lists(file("a") + "," + file("b"))).has_value()) << "same content, two paths";
}

}  // namespace
}  // namespace ov_update::manifest
