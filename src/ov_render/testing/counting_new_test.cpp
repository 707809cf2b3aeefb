// The allocation counter of ov_render's test programs (`ov_sim::testing::allocations`, declared in
// ov_sim/testing/counting_new.hpp): the replaced `operator new` that ov_sim's tests count with, compiled into
// this program from its one source rather than copied. Listed as TEST_SUPPORT, so the ThreadSanitizer program
// has it too.
#include "ov_sim/testing/counting_new_test.cpp"  // NOLINT(bugprone-suspicious-include): one source, two programs
