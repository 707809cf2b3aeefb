// The checkout a test program was built from, for the files tests keep beside their code (golden pictures,
// digests):
//
//   std::ifstream in(ov_base::testing::source_tree() / "src/ov_anim/testing/pose_digests.txt");
//
// Only source_tree.cpp holds the checkout's path, so every other object of a test program is the same in any
// checkout and the compile cache serves one checkout's objects to the next.
#pragma once

#include <filesystem>

namespace ov_base::testing {

// The checkout's top folder, as an absolute path.
std::filesystem::path source_tree();

}  // namespace ov_base::testing
