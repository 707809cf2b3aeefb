// This file defines the text of an operating-system error as the platform layer reports it, and whole-file
// reads and durable writes shared by storage, asset readers and crash reports.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ov_platform::internal {

// The system's message for `code`, then " (os error ", the code and ")": "No such file or directory (os
// error 2)".
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

// Reads at most `limit` bytes from the start of the file at `path`; the error is the errno of the failure.
std::expected<std::vector<std::uint8_t>, int> read_file(
    const std::string& path, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// Reads at most `limit` bytes from `fd` up to its end, repeating interrupted reads; `fd` stays open. The error
// is the errno of the failure.
std::expected<std::vector<std::uint8_t>, int> read_all(int fd, std::uint64_t limit);

// Writes all of `bytes` to `fd`, repeating interrupted and partial writes. A write that accepts no bytes
// fails with a zero error code; other failures give their errno.
std::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace ov_platform::internal
