#include "ov_base/testing/source_tree.hpp"

namespace ov_base::testing {

std::filesystem::path source_tree() { return OV_SOURCE_TREE; }

}  // namespace ov_base::testing
