// Test-only counterparts of the client's network coding: an encoder of host messages (the client only
// decodes them), a decoder of client messages (the client only encodes them), and a splitter of a payload
// into `host::SnapshotPart` messages. Tests, benchmarks and fuzz targets use them to build wire bytes from
// values.
#pragma once

#include "ov_net/codec/messages.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_host::messages {

// Appends the bytes of a server message, laid out as the client's decoder reads it. Texts are written whole
// (not cut), so a test can build an over-long text.
void encode_server_message(const ov_net::codec::ServerMessage& message, ov_net::codec::Bytes& out);

// The bytes of a server message.
ov_net::codec::Bytes server_bytes(const ov_net::codec::ServerMessage& message);

// Reads a client message the way the game service does. An `Input` comes back with its records decoded.
ov_net::codec::Decoded<ov_net::codec::ClientMessage> decode_client_message(std::span<const std::uint8_t> bytes);

// Cuts `payload` into `host::SnapshotPart` messages of at most `part_size` bytes (at least one part, even when empty).
std::vector<ov_net::codec::host::SnapshotPart> split_into_parts(std::span<const std::uint8_t> payload, std::uint32_t number,
                                          std::uint32_t second, std::uint32_t third, std::size_t part_size);

}  // namespace ov_host::messages
