// The main of every test program that opens a GPU device: GoogleTest's own, after keeping the Vulkan loader
// and lavapipe loaded until exit (see keep_driver_loaded). Not part of ov_gpu_testing: ov_gpu_validate_tests
// in ov_gpu's CMakeLists.txt adds it to each such program in place of gtest_main.
#include "ov_gpu/testing/lavapipe.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ov_gpu::testing::keep_driver_loaded();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
