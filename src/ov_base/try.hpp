// This file defines the early-return pair of every reader that returns `std::expected`: `OV_TRY` takes the
// value of a step or returns its error, `OV_CHECK` does the same for a step that yields no value. A reader
// built from them reads as its list of steps, and the first failing step's error is what it returns.
//
// The contract, the same for both:
// - `expr` is any `std::expected<T, E>` (a temporary or a copy of an lvalue; it is evaluated once);
// - on error, the enclosing function returns `std::unexpected(error)`, the error moved out unchanged: the
//   function's own return type must be a `std::expected` whose error type can be built from `E`;
// - on success `OV_TRY` moves the value into `target`, which is either an existing lvalue (`p.name`,
//   `values[i]`) or a declaration (`const auto n`, `std::uint32_t id`) that stays in scope after the macro.
// `OV_TRY` expands to several statements, so it cannot be the lone body of an unbraced `if`, `for` or
// `while`; the compiler refuses such a use (the value it names would be out of scope).
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace ov_base {

// The result of a reader's step that yields no value: nothing, or the step's one-line error text.
using Status = std::expected<void, std::string>;

}  // namespace ov_base

#define OV_TRY_CONCAT_INNER(a, b) a##b
#define OV_TRY_CONCAT(a, b) OV_TRY_CONCAT_INNER(a, b)
#define OV_TRY_WITH(result, target, expr)              \
  auto result = (expr);                                \
  if (!result) [[unlikely]]                            \
    return std::unexpected(std::move(result).error()); \
  target = *std::move(result)

// Evaluates `expr` (a std::expected); on error returns the error from the enclosing function, else moves
// the value into `target` (an existing lvalue or a declaration such as `const auto n`).
#define OV_TRY(target, expr) OV_TRY_WITH(OV_TRY_CONCAT(ov_try_result_, __COUNTER__), target, expr)

// Evaluates `expr` (a std::expected, usually of void); on error returns the error from the enclosing
// function. A value it holds is dropped.
#define OV_CHECK(expr)                                             \
  do {                                                             \
    auto ov_check_result_ = (expr);                                \
    if (!ov_check_result_) [[unlikely]]                            \
      return std::unexpected(std::move(ov_check_result_).error()); \
  } while (false)
