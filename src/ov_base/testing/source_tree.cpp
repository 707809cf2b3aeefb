/*
 * Builds the paths tests ask for from two folders fixed at compile time by the macros
 * `OV_SOURCE_TREE` and `OV_BUILD_TREE`.
 */
#include "ov_base/testing/source_tree.hpp"

namespace ov_base::testing {

std::filesystem::path source_tree() { return OV_SOURCE_TREE; }

std::filesystem::path build_tree() { return OV_BUILD_TREE; }

std::string built_program(std::string_view in_build) { return (build_tree() / in_build).string(); }

std::string with_display() { return (source_tree() / "scripts/with-display").string(); }

}  // namespace ov_base::testing
