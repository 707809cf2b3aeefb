// The checkout a test program was built from, for the files tests keep beside their code (golden pictures,
// digests):
//
//   std::ifstream in(ov_base::testing::source_tree() / "src/ov_anim/testing/pose_digests.txt");
//
// Only source_tree.cpp holds the checkout's and the build folder's paths, so every other object of a test program is
// the same in any checkout and the compile cache serves one checkout's objects to the next.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ov_base::testing {

// The checkout's top folder, as an absolute path.
std::filesystem::path source_tree();

// The build folder the test program was built in, as an absolute path.
std::filesystem::path build_tree();

// One of the build's programs, for tests that start it: they are given its path inside the build folder
// (`ov_program_in_build` in cmake/ov.cmake), which is the same in every checkout.
//
//   run(ov_base::testing::built_program(OV_RENDER_SHOTS) + " light " + png.string());
std::string built_program(std::string_view in_build);

// The script that runs a command on an X display of its own (started when none is given).
std::string with_display();

}  // namespace ov_base::testing
