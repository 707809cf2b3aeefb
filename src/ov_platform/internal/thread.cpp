/*
 * Runs a body on a detached, named thread and reports a failed start as a value instead of an
 * exception.
 */
#include "ov_platform/internal/thread.hpp"

#include "ov_base/thread_name.hpp"

#include <cerrno>
#include <thread>
#include <utility>

namespace ov_platform::internal {

std::expected<void, std::error_code> start_thread(std::string name, std::move_only_function<void()> body) {
  try {
    std::thread thread([name = std::move(name), body = std::move(body)]() mutable {
      ov_base::set_current_thread_name(name);
      body();
    });
    // Destroying a joinable std::thread would end the program. Once detached it cannot be joined,
    // so the body must own or share whatever it uses.
    thread.detach();
    return {};
  } catch (const std::system_error& error) {
    return std::unexpected(error.code());
  }
}

std::expected<void, std::error_code> refuse_thread(std::string, std::move_only_function<void()>) {
  return std::unexpected(std::error_code(EAGAIN, std::generic_category()));
}

}  // namespace ov_platform::internal
