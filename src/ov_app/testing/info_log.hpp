// This file defines `InfoLog`, a logger that keeps every record down to the info level with its target while
// it is installed, for tests of the marks and report lines the frame code writes at info level.
#pragma once

#include "ov_base/log.hpp"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

class InfoLog : public ov_base::Logger {
 public:
  InfoLog();
  // Puts back the logger and level that were there before.
  ~InfoLog() override;
  InfoLog(const InfoLog&) = delete;
  InfoLog& operator=(const InfoLog&) = delete;

  bool enabled(ov_base::LogLevel level, std::string_view target) const override;
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override;

  // Records whose text holds `part`; every record as "target: text".
  std::size_t count_containing(std::string_view part) const;
  std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  ov_base::Logger* before_ = nullptr;
  ov_base::LogLevelFilter level_before_ = ov_base::LogLevelFilter::Off;
};

}  // namespace ov_app::testing
