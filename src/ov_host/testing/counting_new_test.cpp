// The allocation counter of ov_host's test programs (`ov_base::testing::allocations`, declared in
// ov_base/testing/counting_new.hpp): the replaced `operator new` compiled into this program from its one source
// rather than copied. Listed as TEST_SUPPORT, so the ThreadSanitizer program has it too.
#include "ov_base/testing/counting_new_test.cpp"  // NOLINT(bugprone-suspicious-include): one source, many programs
