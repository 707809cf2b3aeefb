// This file defines `Overloaded`, one callable made of several lambdas, for visiting variants.
#pragma once

namespace ov_base {

// Calls whichever of its lambdas takes the argument: `std::visit(Overloaded{[](A) {}, [](B) {}}, v)`.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction from an aggregate's initialiser (clang before 17).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace ov_base
