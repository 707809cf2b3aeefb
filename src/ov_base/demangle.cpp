/*
 * Asks the C++ ABI's demangler for the readable name and copies it into a string before freeing
 * the demangler's buffer.
 */
#include "ov_base/demangle.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace ov_base {

std::string demangle(const char* mangled) {
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : mangled;
  std::free(readable);  // the demangler allocates with malloc
  return name;
}

}  // namespace ov_base
