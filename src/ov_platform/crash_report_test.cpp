/*
 * Checks how crash texts become reports, how the crash file is read and deleted, and how private
 * strings are replaced. The parse tests pass literal texts straight to `parse_report`, many of
 * them built on one shared header, and touch no file. The fixture tests go through the real file
 * functions, with the state folder redirected by an environment variable. The scrub tests compare
 * plain input and output. Table cases print their name or text on failure, since one loop runs
 * them all.
 */
#include "ov_platform/crash.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ov_platform::crash {
namespace {

using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

// Ends with a single line feed, so a test can append further header lines, or one more "\n" to
// close the header.
constexpr std::string_view kHeader = "version: 6 Dec 2026\ntime: 1796000000\nuptime: 13\nlocation: src/a.cpp:4:2\n";

TEST(ParseReport, ReadsEveryFieldOfAWrittenFile) {
  // Appended rather than `std::string(kHeader) + "..."`, which GCC 12 at -O2 reports as -Warray-bounds.
  std::string text(kHeader);
  // 22 = 5 ("first") + 2 line feeds + 15 ("third line here"). The message contains an empty line
  // itself, so only the length shows where it ends.
  text += "messageLength: 22\nquality: ultra\nrenderScale: 0.75\n\nfirst\n\nthird line here\n\n"
          "   0: main\n   1: start";
  const auto report = parse_report(text);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (CrashReport{.version = "6 Dec 2026",
                                  .time = 1796000000,
                                  .uptime = 13.0,
                                  .location = "src/a.cpp:4:2",
                                  .message = "first\n\nthird line here",
                                  .backtrace = "   0: main\n   1: start",
                                  .quality = std::pair<std::string, double>("ultra", 0.75)}));
}

TEST(ParseReport, FindsTheMessageByItsLengthOrElseByTheFirstEmptyLine) {
  struct Case {
    std::string_view name;
    std::string length_line;
    std::string_view message;
    std::string_view backtrace;
  };
  // The body is always "one\n\ntwo\nsix\n\ntrace", 19 characters. Length 12 ends after "six", 900
  // takes everything, and 5 ends just after the first empty line, leaving no separator to drop.
  // The overflow value is 2^64, one more than fits. Lengths that do not parse give the same result
  // as no length line.
  const Case cases[] = {
      {"length", "messageLength: 12\n", "one\n\ntwo\nsix", "trace"},
      {"length with plus", "messageLength: +12\n", "one\n\ntwo\nsix", "trace"},
      {"no length line", "", "one", "two\nsix\n\ntrace"},
      {"empty length", "messageLength: \n", "one", "two\nsix\n\ntrace"},
      {"lone sign", "messageLength: +\n", "one", "two\nsix\n\ntrace"},
      {"negative", "messageLength: -3\n", "one", "two\nsix\n\ntrace"},
      {"overflow", "messageLength: 18446744073709551616\n", "one", "two\nsix\n\ntrace"},
      {"longer than the body", "messageLength: 900\n", "one\n\ntwo\nsix\n\ntrace", ""},
      {"multi-byte characters counted once", "messageLength: 5\n", "one\n\n", "two\nsix\n\ntrace"},
  };
  for (const Case& c : cases) {
    const auto report = parse_report(std::string(kHeader) + c.length_line + "\none\n\ntwo\nsix\n\ntrace");
    ASSERT_TRUE(report.has_value()) << c.name;
    EXPECT_EQ(report->message, c.message) << c.name;
    EXPECT_EQ(report->backtrace, c.backtrace) << c.name;
  }
  // Two characters are four bytes here; counting bytes would cut after the first letter. The "x"
  // follows without a separator and still becomes the backtrace.
  const auto accents = parse_report(std::string(kHeader) + "messageLength: 2\n\n\xC3\xA9\xC3\xA9x");
  ASSERT_TRUE(accents.has_value());
  EXPECT_EQ(accents->message, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(accents->backtrace, "x");
}

TEST(ParseReport, RefusesFilesThatBreakTheFormat) {
  struct Case {
    std::string_view name;
    std::string text;
  };
  // Each text breaks one rule. In the last case the header's own line feed and the first added one
  // close the header, so the body starts with an empty line and the message before it is empty.
  const Case cases[] = {
      {"no empty line", std::string(kHeader) + "messageLength: 1"},
      {"line without colon and space", "version: 1\nbroken line\n\nmessage"},
      {"colon without space", "version:1\n\nmessage"},
      {"negative time", "time: -5\n\nmessage"},
      {"time with a letter", "time: 12a\n\nmessage"},
      {"uptime no number", "uptime: soon\n\nmessage"},
      {"zero length", std::string(kHeader) + "messageLength: 0\n\nmessage"},
      {"empty body", std::string(kHeader) + "\n"},
      {"empty message before a gap", std::string(kHeader) + "\n\n\ntrace"},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_report(c.text).has_value()) << c.name;
}

TEST(ParseReport, KeepsQualityOnlyWithAParsedRenderScale) {
  // Each argument ends with a line feed, so the added one closes the header. The body has no empty
  // line and is all message.
  const auto with = [](std::string lines) { return parse_report(lines + "\nmessage"); };
  EXPECT_EQ(with("quality: low\nrenderScale: 1\n")->quality,
            std::make_optional(std::pair<std::string, double>("low", 1.0)));
  // "big" is no number, yet the report itself stands.
  EXPECT_FALSE(with("quality: low\nrenderScale: big\n")->quality.has_value());
  EXPECT_FALSE(with("quality: low\n")->quality.has_value());
  EXPECT_FALSE(with("renderScale: 1\n")->quality.has_value());
  EXPECT_EQ(with("quality: low\nquality: high\nrenderScale: 2\nother key: x\n")->quality,
            std::make_optional(std::pair<std::string, double>("high", 2.0)))
      << "the later line wins and other keys are ignored";
  // The value starts after the first ": ", so the second one stays in it.
  EXPECT_EQ(with("time: +7\nuptime: 2.5e1\nversion: a: b\n")->version, "a: b");
  EXPECT_EQ(with("time: +7\n")->time, 7u);
  EXPECT_EQ(with("uptime: 2.5e1\n")->uptime, 25.0);
  EXPECT_EQ(with("location: x\r\nversion: v\r\n")->location, "x") << "a carriage return before a line feed is dropped";
}

TEST(ParseReport, LooksAtTheFirst24000BytesOnly) {
  std::string text = std::string(kHeader) + "\nmessage\n\n";
  // After `fill - 1` letters the text is 23999 bytes long, so byte 24000 is the first half of the
  // two-byte character; its second half and every "z" fall outside.
  const std::size_t fill = 24000 - text.size();
  text += std::string(fill - 1, 'b') + "\xC3\xA9" + std::string(5000, 'z');
  const auto report = parse_report(text);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->backtrace, std::string(fill - 1, 'b') + "\xEF\xBF\xBD")
      << "a character cut at byte 24000 becomes one replacement character";
}

// The variable belongs to the whole process, so it is unset after each test; otherwise later tests
// would look for the crash folder in this scratch folder.
class CrashFile : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_STATE_HOME", scratch.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
  ScratchDir scratch;
};

TEST_F(CrashFile, IsReadFromTheCrashFolderAndDiscarded) {
  EXPECT_FALSE(read_report().has_value());
  discard_report();  // no file: nothing happens
  // There is no length line, so the message ends at the empty line after "boom".
  write_text(scratch.path() / "Ombrevel" / "crash.txt", std::string(kHeader) + "\nboom\n\ntrace");
  const auto report = read_report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->message, "boom");
  discard_report();
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "Ombrevel" / "crash.txt"));
  EXPECT_FALSE(read_report().has_value());
}

TEST(Scrub, ReplacesPathsWhateverTheirFormAndWholeWords) {
  // The first is matched as "d:/users/kestrel", the second as the word "kestrel".
  const std::vector<std::string> private_strings = {"D:\\Users\\Kestrel\\", "Kestrel"};
  struct Case {
    std::string_view text;
    std::string_view scrubbed;
  };
  // The separator after a path stays as written. A path may follow a letter ("xD:"), but a letter
  // after it prevents the match. A digit, underscore or accented letter blocks a word, while a
  // full stop does not.
  const Case cases[] = {
      {"open D:\\Users\\Kestrel\\AppData\\x.txt for kestrel", "open ~\\AppData\\x.txt for ~"},
      {"d:/users/KESTREL/a", "~/a"},
      {"Kestrels kestrel_1 xkestrel", "Kestrels kestrel_1 xkestrel"},
      {"xD:/Users/Kestrel/", "x~/"},
      {"D:/Users/Kestrelx", "D:/Users/Kestrelx"},
      {"Kestrel\xC3\xA9 \xC3\xA9Kestrel Kestrel.", "Kestrel\xC3\xA9 \xC3\xA9Kestrel ~."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(scrub(c.text, private_strings), c.scrubbed) << c.text;
}

TEST(Scrub, DropsShortStringsAndPrefersTheLongestPath) {
  // The first three are dropped: "ab" has two characters, "a/b" only three bytes, and "D:\"
  // shrinks to "D:". The spaces around "/home/k" are trimmed. Both remaining paths match at the
  // same place in the crash file's path, and the longer one must win to give "~/crash.txt".
  const std::vector<std::string> private_strings = {"ab", "a/b", "D:\\", "  /home/k  ",
                                                    "/home/k/.local/state/Ombrevel/"};
  EXPECT_EQ(scrub("ab a/b D:\\x /home/k/.local/state/Ombrevel/crash.txt /home/k/x", private_strings),
            "ab a/b D:\\x ~/crash.txt ~/x");
  const std::vector<std::string> words = {"\xC3\xA9ric", "bob"};
  // "bobby" stays because a letter follows "bob".
  EXPECT_EQ(scrub("\xC3\xA9ric BOB bobby", words), "~ ~ bobby");
}

}  // namespace
}  // namespace ov_platform::crash
