// This file defines a thread starter for tests whose code starts detached worker threads: the test can wait
// until every thread it started has finished its body, so that nothing of a worker (its TLS state, say) is
// still alive when the next test, or the program's end, comes.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <system_error>

namespace ov_platform::testing {

// Starts the thread as `internal::start_thread` does and counts it until its body has returned.
std::expected<void, std::error_code> start_tracked_thread(std::string name, std::move_only_function<void()> body);

// Waits up to ten seconds for every tracked thread's body to return; false if one is still running.
bool tracked_threads_ended();

}  // namespace ov_platform::testing
