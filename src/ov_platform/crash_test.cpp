#include "ov_platform/crash.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/internal/crash_text.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace ov_platform::crash {
namespace {

using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

std::string compose(const internal::CrashFacts& facts) {
  std::string out(internal::kCrashTextBytes, '\0');
  out.resize(internal::compose_crash_text(facts, std::span(out.data(), out.size())));
  return out;
}

TEST(CrashText, WritesTheHeaderTheMessageAndTheBacktrace) {
  const internal::CrashFacts facts{.version = "6 Dec 2026",
                                   .time_seconds = 1796000000,
                                   .uptime_seconds = 12.6,
                                   .location = "src/ov_sim/core.cpp:41:7",
                                   .message = "first line\n\nafter an empty line",
                                   .quality_lines = "",
                                   .backtrace = "   0: main\n"};
  EXPECT_EQ(compose(facts),
            "version: 6 Dec 2026\ntime: 1796000000\nuptime: 13\nlocation: src/ov_sim/core.cpp:41:7\n"
            "messageLength: 31\n\nfirst line\n\nafter an empty line\n\n   0: main\n");

  internal::CrashFacts with_quality = facts;
  with_quality.quality_lines = "quality: high\nrenderScale: 0.75\n";
  with_quality.version = "6 Dec\r\n2026";
  with_quality.location = "a\nb";
  with_quality.uptime_seconds = 0.0;
  with_quality.message = "m";
  with_quality.backtrace = "";
  EXPECT_EQ(compose(with_quality),
            "version: 6 Dec  2026\ntime: 1796000000\nuptime: 0\nlocation: a b\nmessageLength: 1\n"
            "quality: high\nrenderScale: 0.75\n\nm\n\n");
}

TEST(CrashText, CutsTheMessageAt500AndTheWholeAt6000Characters) {
  std::string message;
  for (int i = 0; i < 600; ++i) message += "\xC3\xA9";  // 600 two-byte characters
  const std::string backtrace(7000, 'b');
  const internal::CrashFacts facts{.version = "v",
                                   .time_seconds = 0,
                                   .uptime_seconds = 0.0,
                                   .location = "l",
                                   .message = message,
                                   .quality_lines = "",
                                   .backtrace = backtrace};
  const std::string text = compose(facts);
  const std::size_t block = text.find("\n\n") + 2;
  EXPECT_NE(text.find("messageLength: 500\n"), std::string::npos);
  EXPECT_EQ(text.substr(block, 1000), message.substr(0, 1000));
  EXPECT_EQ(text.substr(block + 1000, 2), "\n\n");
  std::size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  EXPECT_EQ(chars, 6000u);
  EXPECT_EQ(text.back(), 'b') << "no line feed is added after the cut";
}

// Prints log records to standard error, where the death tests look for them.
class StderrLogger : public ov_base::Logger {
 public:
  bool enabled(ov_base::LogLevel, std::string_view) const override { return true; }
  void log(ov_base::LogLevel, std::string_view target, std::string_view message) override {
    std::fprintf(stderr, "LOG %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
                 static_cast<int>(message.size()), message.data());
  }
};

// The state folder a test's crashing child writes to, handed from the test to the child it starts.
constexpr const char* kChildState = "OV_CRASH_TEST_STATE";

// Crashes run in a child process; the test then reads the file it left. The child is a new run of the test
// program: a forked copy of a process that still has threads (a link's from an earlier test, say) may not
// start threads of its own under the thread checker, and would die before it crashed as the test wants.
class CrashCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* given = std::getenv(kChildState)) {
      state_ = given;
    } else {
      scratch_.emplace();
      state_ = scratch_->path();
      ::setenv(kChildState, state_.c_str(), 1);
    }
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
  }
  void TearDown() override {
    if (scratch_) ::unsetenv(kChildState);
  }
  const std::filesystem::path& state() const { return state_; }
  std::optional<CrashReport> report() const {
    const auto text = read_text(state_ / "Ombrevel" / "crash.txt");
    if (!text) return std::nullopt;
    return parse_report(*text);
  }
  // Everything a child sets up before it crashes.
  static void prepare() {
    static StderrLogger logger;
    ov_base::set_logger(&logger);
    ov_base::set_max_log_level(ov_base::LogLevelFilter::Info);
    mark_start();
    install_hook();
    set_version("6 Dec 2026");
    set_version("a later label is ignored");
    set_quality("medium", 0.5);
    set_quality("high", 1.0);
  }

 private:
  std::optional<ScratchDir> scratch_;  // the test's own; a child uses the test's
  std::filesystem::path state_;
};

const auto kAnyEnd = [](int) { return true; };

// The failing call sits on the line just before the constant that names it.
[[noreturn]] void fail_with_towns(int towns) { ov_base::fatal("the realm has {} towns", towns); }
constexpr unsigned kFailLine = __LINE__ - 1;

TEST_F(CrashCapture, AFatalErrorLeavesItsMessageLocationAndContext) {
  EXPECT_EXIT(
      {
        prepare();
        fail_with_towns(0);
      },
      kAnyEnd, "panic: panicked at .*crash_test\\.cpp:[0-9]+:[0-9]+:\nthe realm has 0 towns");
  const auto crash = report();
  ASSERT_TRUE(crash.has_value());
  EXPECT_EQ(crash->message, "the realm has 0 towns");
  EXPECT_EQ(crash->version, "6 Dec 2026");
  EXPECT_TRUE(crash->location.find(fmt::format("crash_test.cpp:{}:", kFailLine)) != std::string::npos)
      << crash->location;
  EXPECT_EQ(crash->quality, std::make_optional(std::pair<std::string, double>("high", 1.0)));
  EXPECT_LT(crash->uptime, 60.0);
  EXPECT_GT(crash->time, 1'700'000'000u);
  EXPECT_NE(crash->backtrace.find("   0: "), std::string::npos) << crash->backtrace;
  EXPECT_NE(crash->backtrace.find("crash_test.cpp"), std::string::npos) << "symbolised with files and lines";
  const auto raw = read_text(state() / "Ombrevel" / "crash.txt");
  if (std::getenv("OV_SHOW_CRASH")) std::fprintf(stderr, "%s", raw->c_str());
  EXPECT_NE(raw->find("\nrenderScale: 1\n"), std::string::npos);
}

struct WayOfDying {
  std::string_view name;
  void (*crash)();
  std::string_view message;
};

const WayOfDying kWaysOfDying[] = {
    {"UncaughtExceptionInAThread",
     [] { std::thread([] { throw std::runtime_error("no route to the harbour"); }).join(); },
     "no route to the harbour"},
    {"UncaughtExceptionThatIsNotText", [] { std::thread([] { throw 42; }).join(); }, "a panic"},
    {"ExceptionInAJob",
     [] {
       jobs::spawn([] { throw std::runtime_error("the mesh had no vertices"); });
       std::this_thread::sleep_for(std::chrono::seconds(20));
     },
     "the mesh had no vertices"},
    {"InvalidMemoryAccess",
     [] {
       // The address is read back from a volatile so that the optimizer cannot see a store to a fixed
       // address it knows is no object (which it reports as out of bounds at -O2) and must emit the store.
       volatile std::uintptr_t address = 16;
       *reinterpret_cast<volatile int*>(address) = 1;
     },
     "fatal signal SIGSEGV: invalid memory access"},
    {"IllegalInstruction", [] { __builtin_trap(); }, "fatal signal SIGILL: illegal instruction"},
    {"BusError", [] { ::raise(SIGBUS); }, "fatal signal SIGBUS: bus error"},
    {"ArithmeticException", [] { ::raise(SIGFPE); }, "fatal signal SIGFPE: arithmetic exception"},
    {"Abort", [] { std::abort(); }, "fatal signal SIGABRT: aborted"},
};

class EveryWayOfDying : public CrashCapture, public ::testing::WithParamInterface<WayOfDying> {};

TEST_P(EveryWayOfDying, EndsInTheCrashFile) {
  const WayOfDying& way = GetParam();
  // An older, longer file is replaced whole.
  write_text(state() / "Ombrevel" / "crash.txt", std::string(30000, 'x'));
  EXPECT_EXIT(
      {
        prepare();
        way.crash();
      },
      kAnyEnd, "");
  const auto crash = report();
  ASSERT_TRUE(crash.has_value());
  EXPECT_EQ(crash->message, way.message);
  EXPECT_EQ(crash->version, "6 Dec 2026");
  EXPECT_TRUE(crash->quality.has_value());
  EXPECT_FALSE(crash->backtrace.empty());
}

INSTANTIATE_TEST_SUITE_P(CrashCapture, EveryWayOfDying, ::testing::ValuesIn(kWaysOfDying),
                         [](const ::testing::TestParamInfo<WayOfDying>& info) { return std::string(info.param.name); });

// What is planted under the crash file's name. A threadsafe death test runs the test again in the child up
// to its death statement, so each set-up below removes what it finds and makes the same again.
std::filesystem::path planted_crash_file(const std::filesystem::path& state) {
  const auto folder = state / "Ombrevel";
  std::filesystem::create_directories(folder);
  const auto file = folder / "crash.txt";
  std::filesystem::remove(file);
  return file;
}

TEST_F(CrashCapture, APlantedLinkAtTheCrashFileIsNotFollowed) {
  const auto file = planted_crash_file(state());
  const auto victim = state() / "victim.txt";
  write_text(victim, "precious\n");
  ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0);
  EXPECT_EXIT(
      {
        prepare();
        ::raise(SIGSEGV);
      },
      kAnyEnd, "fatal signal SIGSEGV");
  EXPECT_EQ(read_text(victim), "precious\n");
}

TEST_F(CrashCapture, APlantedFifoAtTheCrashFileDoesNotHoldTheCrash) {
  // With no reader, a blocking open of a FIFO never returns.
  const auto file = planted_crash_file(state());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        prepare();
        fail_with_towns(2);
      },
      kAnyEnd, "the realm has 2 towns");
}

TEST_F(CrashCapture, TheCrashFileIsThePlayersAloneWhateverTheUmask) {
  const auto file = planted_crash_file(state());
  const mode_t umask_before = ::umask(0);
  EXPECT_EXIT(
      {
        prepare();
        fail_with_towns(3);
      },
      kAnyEnd, "the realm has 3 towns");
  ::umask(umask_before);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const auto crash = report();
  ASSERT_TRUE(crash.has_value());
  EXPECT_EQ(crash->message, "the realm has 3 towns");
}

TEST_F(CrashCapture, TwoThreadsFailingTogetherLeaveOneWholeFile) {
  EXPECT_EXIT(
      {
        prepare();
        std::atomic<int> ready{0};
        const auto fail = [&](const char* message) {
          ready.fetch_add(1);
          while (ready.load() < 2) {
          }
          ov_base::fatal(message);
        };
        std::thread first(fail, "first thread failed");
        std::thread second(fail, "second thread failed");
        first.join();
        second.join();
      },
      kAnyEnd, "");
  const auto crash = report();
  ASSERT_TRUE(crash.has_value());
  EXPECT_TRUE(crash->message == "first thread failed" || crash->message == "second thread failed") << crash->message;
  EXPECT_TRUE(crash->quality.has_value());
}

TEST_F(CrashCapture, WithoutACrashFolderNothingIsWrittenButTheCrashIsStillReported) {
  EXPECT_EXIT(
      {
        ::setenv("XDG_STATE_HOME", "relative/state", 1);
        ::unsetenv("HOME");
        prepare();
        ov_base::fatal("no folder for this one");
      },
      kAnyEnd, "no folder for this one\n(.|\n)*LOG ov_platform: panic: panicked at");
  EXPECT_FALSE(std::filesystem::exists(state() / "Ombrevel"));
}

TEST_F(CrashCapture, HandsOnToThePreviousCrashHook) {
  EXPECT_EXIT(
      {
        ov_base::set_crash_hook([](std::string_view message, const std::source_location&) {
          std::fprintf(stderr, "earlier hook saw %.*s\n", static_cast<int>(message.size()), message.data());
        });
        prepare();
        install_hook();  // a second installation changes nothing
        ov_base::fatal("chained");
      },
      kAnyEnd, "LOG ov_platform: panic: (.|\n)*earlier hook saw chained\n$");
  ASSERT_TRUE(report().has_value());
  EXPECT_EQ(report()->message, "chained");
}

TEST(CrashFolder, FollowsXdgStateHomeThenHome) {
  const std::string keep_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_STATE_HOME", "/state", 1);
  EXPECT_EQ(crash_folder(), std::filesystem::path("/state/Ombrevel"));
  ::setenv("XDG_STATE_HOME", "state", 1);
  ::setenv("HOME", "/home/k", 1);
  EXPECT_EQ(crash_folder(), std::filesystem::path("/home/k/.local/state/Ombrevel"));
  ::setenv("HOME", "home/k", 1);
  EXPECT_EQ(crash_folder(), std::nullopt);
  ::setenv("HOME", keep_home.c_str(), 1);
  ::unsetenv("XDG_STATE_HOME");
}

TEST(Clock, UptimeStartsAtZeroAndNowIsAfter2026) {
  EXPECT_GT(now_ms(), 1.767e12);
  // The start instant may already be marked by another test of this process; it only moves forward.
  mark_start();
  const double first = uptime();
  mark_start();
  EXPECT_GE(uptime(), first);
  EXPECT_LT(uptime(), 3600.0);
}

}  // namespace
}  // namespace ov_platform::crash
