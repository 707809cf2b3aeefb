// This file defines `Overloaded`, one callable made of several lambdas, for visiting variants.
#pragma once

namespace ov_base {

// Calls whichever of its lambdas takes the argument: `std::visit(Overloaded{[](A) {}, [](B) {}}, v)`.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace ov_base
