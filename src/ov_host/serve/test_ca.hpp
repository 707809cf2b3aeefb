// This file names, for the host's servers and their callers, the certification authority they present:
// `TestCa` and its leaves `TestCert`, made by the transport (ov_platform/net/test_ca.hpp), whose own tests
// present the same leaves without the host.
#pragma once

#include "ov_platform/net/test_ca.hpp"

namespace ov_host::serve {

using ::ov_platform::net::TestCa;
using ::ov_platform::net::TestCert;

}  // namespace ov_host::serve
