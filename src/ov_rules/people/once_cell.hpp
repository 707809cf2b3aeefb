// This file defines `OnceCell`, the holder of the people view's once-built parts (a place's spots and walk
// graph, the way index, the place lists, a day's shelter spots). A cell is empty, being built or built: the
// first caller runs the builder, callers of the same cell wait meanwhile, and the built value never
// changes. A builder may ask for other cells but never for its own; doing so stops the program instead of
// waiting forever. A builder that fails by throwing leaves the cell empty for the next caller.
#pragma once

#include "ov_base/fatal.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace ov_rules::people {

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  // Moving takes the built value along (an empty cell stays empty); moving a cell while it is being built
  // stops the program.
  OnceCell(OnceCell&& other) {
    std::lock_guard guard(other.mutex_);
    if (other.state_.load(std::memory_order_relaxed) == kBuilding) ov_base::fatal("a once-built part moved while being built");
    value_ = std::move(other.value_);
    state_.store(value_ ? kBuilt : kEmpty, std::memory_order_relaxed);
  }

  // The value, built by `build()` on the first call; later and concurrent callers get the same value.
  template <class Build>
  const T& get_or_build(Build&& build) const {
    if (state_.load(std::memory_order_acquire) == kBuilt) return *value_;
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::uint8_t state = state_.load(std::memory_order_relaxed);
      if (state == kBuilt) return *value_;
      if (state == kEmpty) break;
      if (builder_ == std::this_thread::get_id()) ov_base::fatal("a once-built part asked for itself while being built");
      built_.wait(lock);
    }
    state_.store(kBuilding, std::memory_order_relaxed);
    builder_ = std::this_thread::get_id();
    lock.unlock();
    try {
      T value = std::forward<Build>(build)();
      lock.lock();
      value_.emplace(std::move(value));
      builder_ = std::thread::id();
      state_.store(kBuilt, std::memory_order_release);
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      builder_ = std::thread::id();
      state_.store(kEmpty, std::memory_order_relaxed);
      built_.notify_all();
      throw;
    }
    built_.notify_all();
    return *value_;
  }

  // The value when it is built, else null; never waits and never builds.
  const T* built() const {
    return state_.load(std::memory_order_acquire) == kBuilt ? &*value_ : nullptr;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kBuilding = 1;
  static constexpr std::uint8_t kBuilt = 2;

  mutable std::atomic<std::uint8_t> state_{kEmpty};
  mutable std::mutex mutex_;                // guards value_ and builder_ while the cell is not yet built
  mutable std::condition_variable built_;   // signalled when a build ends, built or failed
  mutable std::thread::id builder_;         // the thread running the builder, while building
  mutable std::optional<T> value_;          // set once, under mutex_, before state_ becomes kBuilt
};

}  // namespace ov_rules::people
