// This file defines the request queue between a requesting thread and a worker: an unbounded first-in,
// first-out channel with copyable senders and one receiving end. `send` never waits; it fails only when the
// receiving end is gone. `recv` delivers everything still queued before it reports that the last sender is
// gone. Several threads may call `recv` on one receiver; each item goes to exactly one of them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace ov_platform::internal {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;         // guarded by mutex
  std::size_t senders = 0;     // guarded by mutex
  bool receiver_alive = true;  // guarded by mutex
};

// A sending end; copies share the channel. A default-made sender is connected to nothing and fails every send.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { detach(); }

  // Queues `value` at the back. Returns false, dropping the value, when no receiver is left.
  bool send(T value) {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->items.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<ChannelState<T>> state_;
};

// The receiving end. Dropping it makes every later send fail and drops what is still queued.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::deque<T> dropped;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    dropped.swap(state_->items);
  }

  // Waits for the next item; nothing once the queue is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    if (state_->items.empty()) return std::nullopt;
    return take_front();
  }

  // Takes the next item without waiting; nothing when none is queued (see `senders_gone` for why).
  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    return take_front();
  }

  // True once every sender is gone and nothing is left to take: a worker that never blocks in `recv` (it
  // waits on other sources too) ends on this.
  bool senders_gone() const {
    std::lock_guard lock(state_->mutex);
    return state_->items.empty() && state_->senders == 0;
  }

 private:
  // Moves the front item straight into the caller's result, then drops it from the queue (the lock is held).
  // No named copy is made: GCC 12 at -O2 reports false uninitialized reads in the move of a named item whose
  // optional members hold vectors.
  std::optional<T> take_front() {
    // The item leaves the queue even if its move failed, so a move must not fail.
    static_assert(std::is_nothrow_move_constructible_v<T>);
    struct PopFront {
      std::deque<T>& items;
      ~PopFront() { items.pop_front(); }
    } pop{state_->items};
    return std::optional<T>(std::in_place, std::move(state_->items.front()));
  }

  std::shared_ptr<ChannelState<T>> state_;
};

// Makes a connected pair of ends.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace ov_platform::internal
