// This file defines the bytes of a compiled stage kept on disk, so that the processes of one run (the test
// programs, the tools, the game started again) compile each stage once between them. A file holds "OVSP",
// a u32 format number (1), the u64 length of the whole text given to the compiler, that text, then the
// SPIR-V words, all little-endian. Reading compares the text byte for byte, so a file written for another
// text (a hash clash, a file cut short or changed) is never taken for this one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_gpu::internal {

std::vector<std::uint8_t> stage_file_bytes(std::string_view source, std::span<const std::uint32_t> spirv);

// The SPIR-V a file's bytes hold for `source`; none when the bytes are not such a file, are of another text,
// or hold no whole SPIR-V module (its magic word first, a whole number of words).
std::optional<std::vector<std::uint32_t>> read_stage_file(std::span<const std::uint8_t> bytes,
                                                          std::string_view source);

}  // namespace ov_gpu::internal
