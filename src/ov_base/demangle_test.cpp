/*
 * Compares demangled names with exact strings, and checks that text which is no mangled name comes
 * back unchanged.
 */
#include "ov_base/demangle.hpp"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace ov_base {
namespace {

struct Marker {};

TEST(Demangle, GivesTheReadableNameOrTheTextAsGiven) {
  EXPECT_EQ(demangle(typeid(Marker).name()), "ov_base::(anonymous namespace)::Marker");
  // This is libstdc++'s spelling; libc++ puts its types in an inline namespace and gives another
  // text.
  EXPECT_EQ(demangle(typeid(std::vector<int>).name()), "std::vector<int, std::allocator<int> >");
  EXPECT_EQ(demangle("not a mangled name"), "not a mangled name");
}

}  // namespace
}  // namespace ov_base
