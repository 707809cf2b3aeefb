/*
 * Checks the logger from its parts up to a whole start: filter text, colour choice, line text, log
 * files, the logger object and then its installation. The parts are called directly, with a fixed
 * time where a line is compared, so those expectations can be whole literal strings. Tests that
 * touch files work in a scratch folder of their own. The two installation tests run in child
 * processes, which keeps the installed logger and the changed environment out of the tests that
 * follow.
 */
#include "ov_app/shell/logger.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::logger {
namespace {

using ov_base::LogLevel;
using ov_base::LogLevelFilter;
using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

// 2026-12-06T10:15:00Z
constexpr std::int64_t kSample = 1796552100;

TEST(LogFilter, DirectivesDecideByTheLongestMatchingModule) {
  struct Case {
    std::string_view filter;
    LogLevel level;
    std::string_view target;
    bool enabled;
  };
  // Each row parses its own filter, so rows do not influence one another. The pair with
  // ov_app=debug and ov_app::update=error stands in both orders because length decides, not
  // position: a warning for ov_app::update::native matches both modules, the longer one admits
  // errors only, and the record is refused.
  const Case cases[] = {
      {"info", LogLevel::Info, "ov_app", true},
      {"info", LogLevel::Debug, "ov_app", false},
      {"INFO", LogLevel::Info, "ov_render::pacing", true},
      {"warn,ov_render=debug", LogLevel::Debug, "ov_render", true},
      {"warn,ov_render=debug", LogLevel::Debug, "ov_render::pacing", true},
      {"warn,ov_render=debug", LogLevel::Debug, "ov_app", false},
      {"warn,ov_render=debug", LogLevel::Warn, "ov_app", true},
      // A module is a path: a longer name that only starts with it is another module.
      {"warn,ov_app=trace", LogLevel::Trace, "ov_apple", false},
      {"ov_app=debug,ov_app::update=error", LogLevel::Warn, "ov_app::update::native", false},
      {"ov_app=debug,ov_app::update=error", LogLevel::Debug, "ov_app::game", true},
      {"ov_app::update=error,ov_app=debug", LogLevel::Warn, "ov_app::update", false},
      // Without a bare level, targets that no module matches are off.
      {"ov_app=trace", LogLevel::Error, "ov_render", false},
      {"ov_platform", LogLevel::Trace, "ov_platform::storage", true},
      {"info,ov_net=off", LogLevel::Error, "ov_net::wire", false},
      // The last directive for a module wins.
      {"ov_app=trace,ov_app=warn", LogLevel::Info, "ov_app", false},
      {" debug , ov_app = error ", LogLevel::Debug, "ov_render", true},
      {" debug , ov_app = error ", LogLevel::Warn, "ov_app", false},
      // A text with no directive admits errors only.
      {"", LogLevel::Error, "ov_app", true},
      {"", LogLevel::Warn, "ov_app", false},
      {"a=b=c", LogLevel::Warn, "a", false},
  };
  for (const Case& c : cases) {
    // The filter and target are printed on failure because the loop gives every row the same line
    // number.
    EXPECT_EQ(parse_filter(c.filter).enabled(c.level, c.target), c.enabled)
        << "filter \"" << c.filter << "\", target " << c.target;
  }
}

TEST(LogFilter, MaxLevelIsTheMostDetailedDirective) {
  EXPECT_EQ(parse_filter("info").max_level(), LogLevelFilter::Info);
  // The bare level is warn, yet the result has to be trace: this value becomes the process-wide
  // maximum, and a lower one would hold back the ov_render records that the filter wants.
  EXPECT_EQ(parse_filter("warn,ov_render=trace").max_level(), LogLevelFilter::Trace);
  EXPECT_EQ(parse_filter("off").max_level(), LogLevelFilter::Off);
  // Nothing stands before the slash, so there is no directive and the errors-only fallback sets
  // the maximum.
  EXPECT_EQ(parse_filter("/only a text").max_level(), LogLevelFilter::Error);
}

TEST(LogFilter, SkippedDirectivesAreReportedOneLineEach) {
  // An equals sign needs text on both sides: "=debug" lacks the module and "ov_render=" lacks the
  // level. That differs from "ov_render" alone, which is valid and admits all levels.
  const LogFilter filter = parse_filter("info,a=b=c,ov_app=loud,=debug,ov_render=");
  EXPECT_EQ(filter.problems(), (std::vector<std::string>{
                                   "log filter: ignoring \"a=b=c\"",
                                   "log filter: ignoring \"ov_app=loud\"",
                                   "log filter: ignoring \"=debug\"",
                                   "log filter: ignoring \"ov_render=\"",
                               }));
  // A skipped directive leaves no entry behind. After this text ov_app is therefore filtered by
  // the bare info, not by an entry with some default level.
  EXPECT_EQ(filter.directives(), (std::vector<Directive>{{"", LogLevelFilter::Info}}));
}

TEST(LogFilter, TextFilterMatchesTheMessageAsAnExtendedRegularExpression) {
  const LogFilter filter = parse_filter("info/render(er)? (ready|lost)");
  ASSERT_EQ(filter.text_filter(), "render(er)? (ready|lost)");
  EXPECT_TRUE(filter.problems().empty());
  EXPECT_TRUE(filter.admits("renderer ready"));
  // The expression is searched for anywhere in the message, and "(er)?" may match nothing, so
  // "render lost" in the middle is enough.
  EXPECT_TRUE(filter.admits("the render lost its device"));
  EXPECT_FALSE(filter.admits("ov started"));
  // The level and target check knows nothing of the text filter. A record is written only if both
  // enabled and admits accept it.
  EXPECT_TRUE(filter.enabled(LogLevel::Info, "ov_app"));
  // Everything after the first "/" is the text filter, slashes included.
  EXPECT_TRUE(parse_filter("info/a/b").admits("path a/b"));
  // The expression is "a/b" as a whole. Had the second slash cut it to "a", this message would
  // pass.
  EXPECT_FALSE(parse_filter("info/a/b").admits("a b"));
  EXPECT_TRUE(parse_filter("info").admits("anything"));
}

TEST(LogFilter, UnusableTextFiltersAreDroppedWithAProblem) {
  // Each text fails in its own way: an open group, nested repeats that multiply to 255 * 255 * 255
  // = 16581375 copies, a long run of repeat signs, a back reference, and deeply nested repeated
  // groups.
  for (const std::string_view text :
       {"info/(unclosed", "info/((a{255}){255}){255}", "info/a++++++++++++++++++++++++++++++", "info/(x)\\1",
        "info/((((((((((((((a+)+)+)+)+)+)+)+)+)+)+)+)+)+)"}) {
    const LogFilter filter = parse_filter(text);
    EXPECT_FALSE(filter.text_filter().has_value()) << text;
    // A dropped expression must let every message through; otherwise a typing mistake in the
    // variable would silence the log.
    EXPECT_TRUE(filter.admits("any message")) << text;
    ASSERT_EQ(filter.problems().size(), 1u) << text;
  }
  // Nested repeats are not refused as such: this one multiplies to 20 * 30 = 600 copies and is
  // kept.
  EXPECT_EQ(parse_filter("info/(a{20}){30}").text_filter(), "(a{20}){30}");
  // These 300 plain letters hold fewer copies than the 600 accepted above, so it is the length of
  // the written text that is refused here.
  EXPECT_EQ(parse_filter(std::string("info/") + std::string(300, 'a')).problems(),
            (std::vector<std::string>{"log filter: the text filter is too large, ignoring it"}));
}

TEST(LogStyle, OnlyTheTwoWordsForceAChoice) {
  EXPECT_EQ(parse_style("always"), LogStyle::Always);
  EXPECT_EQ(parse_style("never"), LogStyle::Never);
  // Letter case counts for the style words, unlike for the level names, where "INFO" is accepted.
  EXPECT_EQ(parse_style("Always"), LogStyle::Auto);
  EXPECT_EQ(parse_style("auto"), LogStyle::Auto);
  EXPECT_EQ(parse_style(std::nullopt), LogStyle::Auto);

  // The explicit words win over the circumstances: codes go even into a file with no terminal
  // present, and on the next line a terminal gets none.
  EXPECT_TRUE(use_colour(LogStyle::Always, true, false));
  EXPECT_FALSE(use_colour(LogStyle::Never, false, true));
  EXPECT_TRUE(use_colour(LogStyle::Auto, false, true));
  EXPECT_FALSE(use_colour(LogStyle::Auto, false, false));
  // The file gets the bytes standard error gets: no codes in it unless asked for.
  EXPECT_FALSE(use_colour(LogStyle::Auto, true, true));
}

TEST(LogLine, HasTheTimeTheLevelInFiveColumnsTheTargetAndTheMessage) {
  EXPECT_EQ(rfc3339_utc(0), "1970-01-01T00:00:00Z");
  // The sample is 20793 days of 86400 seconds plus 36900 seconds, and 36900 seconds are 10 hours
  // and 15 minutes.
  EXPECT_EQ(rfc3339_utc(kSample), "2026-12-06T10:15:00Z");
  EXPECT_EQ(format_line(kSample, LogLevel::Info, "ov_app", "renderer ready", false),
            "[2026-12-06T10:15:00Z INFO  ov_app] renderer ready\n");
  EXPECT_EQ(format_line(kSample, LogLevel::Error, "ov_app", "no renderer", false),
            "[2026-12-06T10:15:00Z ERROR ov_app] no renderer\n");
  // An empty message still gives a complete line, including the space after the bracket.
  EXPECT_EQ(format_line(kSample, LogLevel::Warn, "ov_render::pacing", "", false),
            "[2026-12-06T10:15:00Z WARN  ov_render::pacing] \n");
  EXPECT_EQ(format_line(kSample, LogLevel::Debug, "ov_platform", "panic: x\nat a\nat b", false),
            "[2026-12-06T10:15:00Z DEBUG ov_platform] panic: x\n    at a\n    at b\n");
  // The reset code follows the four letters directly. Then come one space of padding to five
  // columns and the separating space, so coloured and plain lines align on a terminal.
  EXPECT_EQ(format_line(kSample, LogLevel::Warn, "t", "m", true),
            "[2026-12-06T10:15:00Z \x1b[33mWARN\x1b[0m  t] m\n");
}

TEST(LogLine, ControlCharactersFromOutsideAreEscapedButTheLineFeedKeepsItsIndent) {
  // A game's name as a hostile player may set it: a title, a cleared line and a carriage return that would
  // let the rest of the line overwrite the start of it on a terminal.
  const struct {
    std::string_view target;
    std::string_view message;
    std::string_view line;
  } kCases[] = {
      {"ov_app", "Join \x1b]0;owned\x07\x1b[2K\rreset link for victim",
       "[2026-12-06T10:15:00Z INFO  ov_app] Join \\u{1b}]0;owned\\u{7}\\u{1b}[2K\\rreset link for victim\n"},
      {"ov_app", "a\r\nb\tc", "[2026-12-06T10:15:00Z INFO  ov_app] a\\r\n    b\\tc\n"},
      {"ov\x1b[31m", "x", "[2026-12-06T10:15:00Z INFO  ov\\u{1b}[31m] x\n"},
      {"ov_app", "C1 \xc2\x9b" "2J, DEL \x7f", "[2026-12-06T10:15:00Z INFO  ov_app] C1 \\u{9b}2J, DEL \\u{7f}\n"},
      // text escaped before it was logged stays as it is
      {"ov_app", "name \\u{1b}[2J", "[2026-12-06T10:15:00Z INFO  ov_app] name \\u{1b}[2J\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(format_line(kSample, LogLevel::Info, c.target, c.message, false), c.line) << c.message;
  }
  // The line's own colour codes are written after the escaping, so they still colour the level.
  EXPECT_EQ(format_line(kSample, LogLevel::Warn, "t", "\x1b[0m", true),
            "[2026-12-06T10:15:00Z \x1b[33mWARN\x1b[0m  t] \\u{1b}[0m\n");
}

TEST(LogFiles, TheLastRunsLogSurvivesOneStartAsTheOldLog) {
  const ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "state" / "Ombrevel";
  {
    // The inner scope ends this writer before the log is read and before the next opening renames
    // it, as between two runs.
    auto first = open_log_file(folder);  // the parents are made
    ASSERT_TRUE(first.has_value());
    // The length 6 covers "run 1" and its line feed and leaves out the literal's closing zero
    // byte.
    ASSERT_TRUE(first->write_all(std::span(reinterpret_cast<const std::uint8_t*>("run 1\n"), 6)).has_value());
  }
  EXPECT_EQ(read_text(folder / "ombrevel.log"), "run 1\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "ombrevel.old.log"));

  // The second opening moves "run 1" to the old log, and the third replaces that with "run 2".
  // Only one earlier run is kept, so "run 1" is gone at the end.
  for (const std::string_view run : {"run 2\n", "run 3\n"}) {
    auto next = open_log_file(folder);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(read_text(folder / "ombrevel.log"), "");
    ASSERT_TRUE(next->write(run).has_value());
  }
  EXPECT_EQ(read_text(folder / "ombrevel.log"), "run 3\n");
  EXPECT_EQ(read_text(folder / "ombrevel.old.log"), "run 2\n");
}

TEST(LogFiles, NoFolderMeansNoFile) {
  const ScratchDir scratch;
  write_text(scratch.path() / "taken", "a file where the folder should be");
  // The plain file stands first in the place of the folder itself, then in the place of its
  // parent; neither can be made into a folder.
  EXPECT_FALSE(open_log_file(scratch.path() / "taken").has_value());
  EXPECT_FALSE(open_log_file(scratch.path() / "taken" / "Ombrevel").has_value());
  // A folder in the place of the log file: the rename moves it aside and the new file is made.
  std::filesystem::create_directories(scratch.path() / "odd" / "ombrevel.log");
  EXPECT_TRUE(open_log_file(scratch.path() / "odd").has_value());
}

TEST(AppLogger, WritesAdmittedRecordsAsLinesToTheFile) {
  const ScratchDir scratch;
  auto writer = ov_platform::LogWriter::create(scratch.path() / "log");
  ASSERT_TRUE(writer.has_value());
  AppLogger logger(parse_filter("warn,ov_app=info/kept"), std::move(*writer), false);
  // Accepted although "kept" has not been looked for yet, since no message is known at this point.
  EXPECT_TRUE(logger.enabled(LogLevel::Info, "ov_app::game"));
  EXPECT_FALSE(logger.enabled(LogLevel::Info, "ov_render"));
  logger.log(LogLevel::Info, "ov_app::game", "kept one\nand its second line");
  // A warning passes the bare level for ov_render, so only the missing word "kept" can stop this
  // record.
  logger.log(LogLevel::Warn, "ov_render", "dropped by the text filter");
  const std::string text = read_text(scratch.path() / "log").value_or("");
  // [yyyy-mm-ddThh:mm:ssZ INFO  ov_app::game] ...
  ASSERT_EQ(text.substr(0, 1), "[") << text;
  // The time comes from the clock and is skipped: one bracket and 20 characters make 21. Comparing
  // up to the end of the text also proves that the second record left nothing.
  EXPECT_EQ(text.substr(21), " INFO  ov_app::game] kept one\n    and its second line\n");
}

// The whole start in a child process, since the logger is installed once per process for good.
TEST(InstallLogger, UsesTheEnvironmentAndTheCrashFolderOnce) {
  const ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Ombrevel";
  write_text(folder / "ombrevel.log", "the run before\n");
  // Exit codes name the step that failed: 2 for the first installation, 3 for a second one that
  // was accepted, 4 for a wrong maximum level.
  EXPECT_EXIT(
      {
        setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
        setenv("OV_LOG", "warn,ov_app=debug,x=y=z", 1);
        setenv("OV_LOG_STYLE", "never", 1);
        if (!install_logger()) std::_Exit(2);
        if (install_logger()) std::_Exit(3);
        if (ov_base::max_log_level() != LogLevelFilter::Debug) std::_Exit(4);
        ov_base::log(LogLevel::Debug, "ov_app::game", "debug {}", 1);
        ov_base::log(LogLevel::Info, "ov_render", "not written");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The second installation must not touch the files. Another rename would have put this run's own
  // log here in place of the earlier one.
  EXPECT_EQ(read_text(folder / "ombrevel.old.log"), "the run before\n");
  const std::string text = read_text(folder / "ombrevel.log").value_or("");
  // The warning reaches the file because it is logged under ov_app, which this filter admits up to
  // debug.
  EXPECT_NE(text.find(" WARN  ov_app] log filter: ignoring \"x=y=z\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" DEBUG ov_app::game] debug 1\n"), std::string::npos) << text;
  // The process-wide maximum is debug and would let this info record pass; the filter's bare warn
  // is what keeps it out.
  EXPECT_EQ(text.find("not written"), std::string::npos) << text;
}

TEST(InstallLogger, WithoutACrashFolderWritesToStandardError) {
  // With both variables gone there is no crash folder, so the line is looked for in the child's
  // standard error. The expression need not cover the whole output, which leaves the changing time
  // out of it.
  EXPECT_EXIT(
      {
        unsetenv("XDG_STATE_HOME");
        unsetenv("HOME");
        unsetenv("OV_LOG");
        if (!install_logger()) std::_Exit(2);
        if (ov_base::max_log_level() != LogLevelFilter::Info) std::_Exit(4);
        ov_base::log(LogLevel::Info, "ov_app", "renderer ready");
        ov_base::log(LogLevel::Debug, "ov_app", "quiet");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "INFO  ov_app\\] renderer ready");
}

}  // namespace
}  // namespace ov_app::logger
