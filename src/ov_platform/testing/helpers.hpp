// Test helpers of the platform layer: a scratch folder removed at the end of a test, a bounded wait for a
// pending result or a condition, and a logger that keeps the records it is given.
#pragma once

#include "ov_base/log.hpp"
#include "ov_platform/pending.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_platform::testing {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `text` as the whole content of the file at `path`, creating missing folders.
void write_text(const std::filesystem::path& path, std::string_view text);
// The whole content of the file at `path`, or nothing when it cannot be read.
std::optional<std::string> read_text(const std::filesystem::path& path);

// How long a test waits for work on another thread before it fails. Generous on purpose: a sanitizer build
// on a machine busy with other test programs runs a background job tens of times slower than alone, and the
// limit only turns a hang into a failure, so it never shortens a test that passes.
inline constexpr std::chrono::seconds kWaitLimit{60};

// Polls `condition` until it holds or `limit` has passed; returns whether it held. A wait for another thread
// waits on its result through this, never for a fixed time or a fixed number of polls.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Polls a pending slot as the main thread does each frame, until it answers or `limit` has passed.
template <class T>
std::optional<T> wait_for(Pending<T>& slot, std::chrono::seconds limit = kWaitLimit) {
  std::optional<T> value;
  eventually([&] { return (value = slot.take()).has_value(); }, limit);
  return value;
}

// A logger that keeps every record as "LEVEL target: message"; installed for its lifetime with the maximum
// level given.
class CapturingLogger : public ov_base::Logger {
 public:
  explicit CapturingLogger(ov_base::LogLevelFilter max = ov_base::LogLevelFilter::Trace);
  ~CapturingLogger() override;
  bool enabled(ov_base::LogLevel, std::string_view) const override { return true; }
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override;
  std::vector<std::string> records() const;

 private:
  ov_base::Logger* previous_;
  ov_base::LogLevelFilter previous_max_;
  mutable std::mutex mutex_;
  std::vector<std::string> records_;  // guarded by mutex_
};

}  // namespace ov_platform::testing
