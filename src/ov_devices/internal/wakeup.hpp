// This file defines `Wakeup`, a Linux eventfd through which one thread wakes another that sleeps in poll()
// on several file descriptors at once (a clipboard worker waits on its X connection and its queue).
#pragma once

namespace ov_platform::internal {

// An eventfd counter: `notify` from any thread makes `fd` readable until `drain` empties it.
class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  void notify();
  void drain();
  // The descriptor to poll for reading; -1 when the eventfd could not be made (then poll with a timeout).
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace ov_platform::internal
