// This file defines `UniqueFd`, the owner of one open file descriptor of the operating system, closed when the
// owner is dropped. Use it wherever a function opens a descriptor and has more than one way out; the platform's
// own handles (sockets, log writers) keep their descriptors inside their classes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ov_platform {

// One open descriptor (or none: a negative value, as `open` returns on failure), closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // The descriptor, still owned.
  int get() const { return fd_; }
  // True when a descriptor is held.
  explicit operator bool() const { return fd_ >= 0; }
  // Closes it now, for a writer that must check the close itself: the errno of a failure, else 0.
  int close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace ov_platform
