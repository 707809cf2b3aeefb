// This file defines the early-return helpers of the realm readers: each field read either yields its value
// or ends the reader with the field's error text.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace ov_realm::internal {

using Status = std::expected<void, std::string>;

}  // namespace ov_realm::internal

#define OV_REALM_CONCAT_INNER(a, b) a##b
#define OV_REALM_CONCAT(a, b) OV_REALM_CONCAT_INNER(a, b)

// Evaluates `expr` (a std::expected); on error returns it from the enclosing reader, else assigns the
// value to `target` (an existing lvalue or a declaration such as `const auto n`).
#define OV_REALM_TRY(target, expr)                                                                     \
  auto OV_REALM_CONCAT(ov_realm_try_, __LINE__) = (expr);                                             \
  if (!OV_REALM_CONCAT(ov_realm_try_, __LINE__))                                                      \
    return std::unexpected(std::move(OV_REALM_CONCAT(ov_realm_try_, __LINE__).error()));              \
  target = std::move(*OV_REALM_CONCAT(ov_realm_try_, __LINE__))

// Evaluates `expr` (a std::expected<void, ...>); on error returns it from the enclosing reader.
#define OV_REALM_CHECK(expr)                                                                           \
  do {                                                                                                 \
    auto ov_realm_check_ = (expr);                                                                     \
    if (!ov_realm_check_) return std::unexpected(std::move(ov_realm_check_.error()));                 \
  } while (false)
