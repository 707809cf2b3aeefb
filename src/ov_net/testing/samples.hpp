// Test-only sample messages: one of every server and client kind, with fields away from their defaults, for
// round-trip tests, benchmarks and fuzz seeds.
#pragma once

#include "ov_net/codec/messages.hpp"

#include <vector>

namespace ov_net::testing {

// One server message of each kind, in tag order.
std::vector<codec::ServerMessage> sample_server_messages();

// One client message of each kind, in tag order; the `client::Hello` pass is "sample-pass".
std::vector<codec::ClientMessage> sample_client_messages();

// Sample world rules with every field away from its default.
codec::WorldRules sample_rules();

}  // namespace ov_net::testing
