#include "ov_platform/logging.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace ov_platform {
namespace {

using ov_platform::testing::CapturingLogger;
using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

TEST(LogWithUptime, WritesOneMarkWithTwoDecimalsWhenInfoIsAdmitted) {
  {
    CapturingLogger warnings_only(ov_base::LogLevelFilter::Warn);
    log_with_uptime("renderer ready");
    EXPECT_TRUE(warnings_only.records().empty());
  }
  CapturingLogger logger(ov_base::LogLevelFilter::Info);
  log_with_uptime("in game");
  log_with_uptime("world ready");
  const auto records = logger.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_THAT(records[0], ::testing::MatchesRegex(R"(INFO ov_platform: mark: in game at [0-9]+\.[0-9]{2} s)"));
}

TEST(LogWriter, CopiesEveryRecordToStandardErrorAndTheFile) {
  ScratchDir scratch;
  auto writer = LogWriter::create(scratch.path() / "ombrevel.log");
  ASSERT_TRUE(writer.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(writer->write("[2026-12-06T10:15:00Z INFO  ov_app] first\n"), 42u);
  const std::string second = "second\n";
  const std::span<const std::uint8_t> empty;
  const std::span<const std::uint8_t> buffers[] = {
      empty, std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), empty};
  EXPECT_EQ(writer->write_vectored(buffers), 7u) << "the first buffer that is not empty";
  EXPECT_EQ(writer->write_vectored(std::span<const std::span<const std::uint8_t>>()), 0u);
  EXPECT_TRUE(writer->write_fmt("{} {}\n", "third", 3).has_value());
  EXPECT_TRUE(writer->flush().has_value());
  const std::string expected = "[2026-12-06T10:15:00Z INFO  ov_app] first\nsecond\nthird 3\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(read_text(scratch.path() / "ombrevel.log"), expected);
}

TEST(LogWriter, TheFileStillReceivesRecordsWithoutStandardError) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir scratch;
  const auto path = scratch.path() / "ombrevel.log";
  EXPECT_EXIT(
      {
        bool kept = false;
        {
          // The writer lives in a scope of its own so it is closed before the child ends.
          auto writer = LogWriter::create(path);
          ::close(STDERR_FILENO);
          kept = writer && writer->write("kept\n") == 5u;
        }
        // The child is a fork of a process whose earlier tests may have left worker threads running; only
        // _exit is safe there (std::exit would run destructors of objects those threads own or lock).
        ::_exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_text(path), "kept\n");
}

TEST(LogWriter, MakesAPrivatePlainFileAndNeverWritesThroughWhatIsPlantedUnderItsName) {
  ScratchDir scratch;
  const auto path = scratch.path() / "ombrevel.log";
  {
    // Made private whatever the umask says: the log holds what the player did.
    const mode_t umask_before = ::umask(0);
    auto writer = LogWriter::create(path);
    ::umask(umask_before);
    ASSERT_TRUE(writer.has_value());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
  {
    // An earlier file of ours is emptied and made private again.
    write_text(path, "the last run's lines\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    auto writer = LogWriter::create(path);
    ASSERT_TRUE(writer.has_value());
    EXPECT_EQ(read_text(path), "");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
  ASSERT_EQ(::unlink(path.c_str()), 0);

  // A link to someone's file: refused, and the file it names keeps its bytes.
  const auto victim = scratch.path() / "victim.txt";
  write_text(victim, "precious\n");
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  EXPECT_FALSE(LogWriter::create(path).has_value());
  EXPECT_EQ(read_text(victim), "precious\n");
  ASSERT_EQ(::unlink(path.c_str()), 0);

  // A FIFO with no reader would hold a blocking open for ever; a folder is no file either.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(LogWriter::create(path).has_value());
  ASSERT_EQ(::unlink(path.c_str()), 0);
  std::filesystem::create_directory(path);
  EXPECT_FALSE(LogWriter::create(path).has_value());
}

}  // namespace
}  // namespace ov_platform
