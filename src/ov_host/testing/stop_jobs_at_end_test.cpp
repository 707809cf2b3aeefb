// The job pool's stop after the last test of ov_host's test programs (ov_platform/testing/stop_jobs_at_end_test.cpp),
// compiled into each from its one source. Listed as TEST_SUPPORT, so the ThreadSanitizer program has it too.
#include "ov_platform/testing/stop_jobs_at_end_test.cpp"  // NOLINT(bugprone-suspicious-include): one source, many programs
