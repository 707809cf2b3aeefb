// This file defines the page opener: a web address handed to the desktop's handler (xdg-open, started
// directly, never through a shell), without waiting for the browser.
#pragma once

#include "ov_platform/internal/thread.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ov_platform {

// Why a page was not opened.
struct OpenUrlError {
  enum class Kind : std::uint8_t {
    NotWeb,       // refused before anything started: not an http(s) address, or one with unsafe characters
    Failed  // the opener or its waiting thread failed to start; `text` is the system's reason
  };
  Kind kind;
  std::string text;

  friend bool operator==(const OpenUrlError&, const OpenUrlError&) = default;
};

// "only web addresses are opened" or "could not open the page: {text}". The address is never part of it.
std::string to_string(const OpenUrlError& error);

// True for an address that begins with "http://" or "https://" (letters in either case), has something after
// the two slashes, does not cut a character at its eighth byte and holds no white space, control character or
// double quote.
bool is_web_address(std::string_view address);

// Starts `xdg-open` with the address as its only argument and returns; the thread "open-url" reaps it. The
// thread is started first: when it cannot be, nothing is started (a child left unreaped would stay a zombie).
std::expected<void, OpenUrlError> open_url(std::string_view address,
                                           internal::ThreadStarter starter = &internal::start_thread);

}  // namespace ov_platform
