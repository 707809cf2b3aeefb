// This file defines the early-return helpers of the chunk file readers: each value read either yields its
// value or ends the reader with the read's problem text.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace ov_world::internal {

using Status = std::expected<void, std::string>;

}  // namespace ov_world::internal

#define OV_CHUNK_CONCAT_INNER(a, b) a##b
#define OV_CHUNK_CONCAT(a, b) OV_CHUNK_CONCAT_INNER(a, b)

// Evaluates `expr` (a std::expected); on error returns the error from the enclosing reader, else assigns
// the value to `target` (an existing lvalue or a declaration such as `const auto n`).
#define OV_CHUNK_TRY(target, expr)                                                       \
  auto OV_CHUNK_CONCAT(ov_chunk_try_, __LINE__) = (expr);                                \
  if (!OV_CHUNK_CONCAT(ov_chunk_try_, __LINE__))                                         \
    return std::unexpected(std::move(OV_CHUNK_CONCAT(ov_chunk_try_, __LINE__).error())); \
  target = std::move(*OV_CHUNK_CONCAT(ov_chunk_try_, __LINE__))

// Evaluates `expr` (a std::expected<void, ...>); on error returns the error from the enclosing reader.
#define OV_CHUNK_CHECK(expr)                                                          \
  do {                                                                                \
    auto ov_chunk_check_ = (expr);                                                    \
    if (!ov_chunk_check_) return std::unexpected(std::move(ov_chunk_check_.error())); \
  } while (false)
