// This file defines `RecordedLog`, a logger that keeps every record's target and text while it is installed,
// for tests that check a warning (or, asked for, an info line) word for word:
//
//   ov_app::testing::RecordedLog log;                     // installed, warnings and above
//   ... run the system ...
//   EXPECT_EQ(log.count_containing("chunks/paving.bin: not found"), 1u);
//   ov_app::testing::RecordedLog marks(ov_base::LogLevel::Info);  // info lines too
//   EXPECT_EQ(marks.count_containing("ov_app::game: in game: "), 1u);  // matched against "target: text"
#pragma once

#include "ov_base/log.hpp"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

class RecordedLog : public ov_base::Logger {
 public:
  explicit RecordedLog(ov_base::LogLevel lowest = ov_base::LogLevel::Warn);
  // Puts back the logger and level that were there before.
  ~RecordedLog() override;
  RecordedLog(const RecordedLog&) = delete;
  RecordedLog& operator=(const RecordedLog&) = delete;

  bool enabled(ov_base::LogLevel level, std::string_view target) const override;
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override;

  // Records whose "target: text" holds `part`.
  std::size_t count_containing(std::string_view part) const;
  // Every record's text, in order.
  std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;    // guarded by mutex_
  std::vector<std::string> targets_;  // guarded by mutex_
  ov_base::LogLevel lowest_;
  ov_base::Logger* before_ = nullptr;
  ov_base::LogLevelFilter level_before_ = ov_base::LogLevelFilter::Off;
};

}  // namespace ov_app::testing
