#include "ov_platform/open_url.hpp"

#include "ov_base/utf8.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/internal/thread.hpp"

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>

extern char** environ;

namespace ov_platform {

std::string to_string(const OpenUrlError& error) {
  if (error.kind == OpenUrlError::Kind::NotWeb) return "only web addresses are opened";
  return fmt::format("could not open the page: {}", error.text);
}

bool is_web_address(std::string_view address) {
  // The scheme is judged on the first eight bytes alone; a character cut by that boundary ("http://é") makes
  // the address unfit before anything else is looked at.
  if (address.size() < 8) return false;
  if (address.size() > 8 && (static_cast<unsigned char>(address[8]) & 0xC0) == 0x80) return false;
  std::size_t scheme = 0;
  if (ov_base::starts_with_ascii_no_case(address, "https://")) {
    scheme = 8;
  } else if (ov_base::starts_with_ascii_no_case(address, "http://")) {
    scheme = 7;
  } else {
    return false;
  }
  if (address.size() == scheme) return false;
  if (!ov_base::is_valid_utf8(address)) return false;
  std::string_view rest = address;
  while (!rest.empty()) {
    const auto decoded = ov_base::decode_utf8_char(rest);
    const char32_t c = decoded->code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || ov_base::is_unicode_whitespace(c)) return false;
    rest.remove_prefix(decoded->length);
  }
  return true;
}

std::expected<void, OpenUrlError> open_url(std::string_view address, internal::ThreadStarter starter) {
  if (!is_web_address(address)) return std::unexpected(OpenUrlError{OpenUrlError::Kind::NotWeb, {}});
  // A child nobody waits for stays a zombie as long as the game runs: the thread that waits is made first, and
  // the opener is started only once it stands. It learns the child's id, or 0 when none was started.
  std::promise<pid_t> started;
  auto waiting = starter("open-url", [child_id = started.get_future()]() mutable {
    const pid_t child = child_id.get();
    if (child <= 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  });
  if (!waiting) {
    return std::unexpected(OpenUrlError{OpenUrlError::Kind::Failed, internal::os_error_text(waiting.error())});
  }
  std::string program = "xdg-open";
  std::string argument(address);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failed = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  started.set_value(failed == 0 ? child : 0);
  if (failed != 0) {
    return std::unexpected(OpenUrlError{OpenUrlError::Kind::Failed, internal::os_error_text(failed)});
  }
  return {};
}

}  // namespace ov_platform
