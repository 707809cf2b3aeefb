// This file defines the readable form of a C++ symbol or type name, for messages that name a type (missing
// resources, event channels) and for crash backtraces.
#pragma once

#include <string>

namespace ov_base {

// The demangled form of `mangled` (as `typeid(T).name()` or a symbol table gives it); the text as given
// when it cannot be demangled.
std::string demangle(const char* mangled);

}  // namespace ov_base
