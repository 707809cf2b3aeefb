// This file defines `Channel`, the message queue between the renderer and the frame-generation worker: bounded
// (a full channel blocks the sender) or unbounded, closed when either side lets go of it. Any thread may send
// and receive; messages come out in the order they went in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ov_render::framegen {

template <typename T>
class Channel {
 public:
  // A capacity of 0 means unbounded.
  explicit Channel(std::size_t capacity = 0) : capacity_(capacity) {}

  // Blocks while the channel is full; false (the message dropped) once the channel is closed.
  bool send(T message) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || capacity_ == 0 || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(message));
    lock.unlock();
    ready_.notify_one();
    return true;
  }

  // Blocks until a message comes; none once the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return take(lock);
  }

  // A waiting message, without waiting.
  std::optional<T> try_receive() {
    std::unique_lock lock(mutex_);
    return take(lock);
  }

  // Ends the channel for both sides: waiting senders and receivers return, messages still queued can be
  // received.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (items_.empty()) return std::nullopt;
    T message = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    room_.notify_one();
    return message;
  }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace ov_render::framegen
