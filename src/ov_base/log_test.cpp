/*
 * Checks the log facade through its process-wide logger and level, first with no logger installed
 * and then with one that records what reaches it.
 */
#include "ov_base/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_base {
namespace {

class RecordingLogger : public Logger {
 public:
  bool enabled(LogLevel, std::string_view target) const override { return target != "muted"; }
  void log(LogLevel level, std::string_view target, std::string_view message) override {
    records.push_back(fmt::format("{} {} {}", static_cast<int>(level), target, message));
  }
  std::vector<std::string> records;
};

TEST(Log, DropsEverythingWithoutALoggerAndFiltersByLevelAndTarget) {
  set_max_log_level(LogLevelFilter::Info);
  EXPECT_FALSE(log_enabled(LogLevel::Error, "ov_base"));
  log(LogLevel::Error, "ov_base", "lost {}", 1);

  RecordingLogger logger;
  Logger* before = set_logger(&logger);
  log(LogLevel::Info, "ov_base", "kept {}", 2);
  log(LogLevel::Debug, "ov_base", "too detailed");
  log(LogLevel::Warn, "muted", "refused by the logger");
  // Off also returns the global level to its initial value, so later tests in the same process
  // start from it.
  set_max_log_level(LogLevelFilter::Off);
  log(LogLevel::Error, "ov_base", "switched off");
  EXPECT_EQ(set_logger(before), &logger);
  // Info is numbered 3, so the single record that passes both filters reads "3 ov_base kept 2".
  EXPECT_EQ(logger.records, std::vector<std::string>{"3 ov_base kept 2"});
}

}  // namespace
}  // namespace ov_base
