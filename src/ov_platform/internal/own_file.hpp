// This file defines how the platform layer opens a file it writes under a fixed name in a folder others may
// reach (the log and the crash file): never through a planted link, never onto anything but a plain file.
#pragma once

namespace ov_platform::internal {

// Opens `path` for writing as this user's plain file, emptied, mode 0600: created when missing; a symbolic
// link is not followed, and a folder, FIFO, socket or device (opened without blocking, then looked at) is
// refused without being written or truncated. Returns the descriptor (close-on-exec, blocking again), or -1
// with errno set (ELOOP for a link, EINVAL for anything but a plain file). Async-signal-safe: only open,
// fstat, fcntl, fchmod, ftruncate and close, so the crash handler may call it.
int open_own_file(const char* path);

}  // namespace ov_platform::internal
