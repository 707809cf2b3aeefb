// This file defines how the platform layer starts its named worker threads, and the seam through which tests
// make a start fail.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <system_error>

namespace ov_platform::internal {

// Starts a detached thread named `name` (see ov_base::set_current_thread_name) running `body`. On failure
// `body` is dropped on the calling thread and the operating system's error comes back.
using ThreadStarter = std::expected<void, std::error_code> (*)(std::string name, std::move_only_function<void()> body);

// The real starter: a detached std::thread with the default stack size.
std::expected<void, std::error_code> start_thread(std::string name, std::move_only_function<void()> body);

// A starter that always fails with "Resource temporarily unavailable", for tests of the failure paths.
std::expected<void, std::error_code> refuse_thread(std::string name, std::move_only_function<void()> body);

}  // namespace ov_platform::internal
