// This file defines `RecordedLog`, a logger that keeps every record's text while it is installed, for the
// vendor add-ons' tests that check their log lines word for word:
//
//   ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);  // info lines and above
//   ... run the add-on ...
//   EXPECT_THAT(log.lines(), ElementsAre("vendor: no XeSS (libxess.dll not found)"));
#pragma once

#include "ov_base/log.hpp"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov_vendor::testing {

class RecordedLog : public ov_base::Logger {
 public:
  explicit RecordedLog(ov_base::LogLevel lowest = ov_base::LogLevel::Warn);
  // Puts back the logger and level that were there before.
  ~RecordedLog() override;
  RecordedLog(const RecordedLog&) = delete;
  RecordedLog& operator=(const RecordedLog&) = delete;

  bool enabled(ov_base::LogLevel level, std::string_view target) const override;
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override;

  // Records whose text holds `part`.
  std::size_t count_containing(std::string_view part) const;
  std::vector<std::string> lines() const;
  // The targets of the records, in order.
  std::vector<std::string> targets() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;    // guarded by mutex_
  std::vector<std::string> targets_;  // guarded by mutex_
  ov_base::LogLevel lowest_;
  ov_base::Logger* before_ = nullptr;
  ov_base::LogLevelFilter level_before_ = ov_base::LogLevelFilter::Off;
};

}  // namespace ov_vendor::testing
