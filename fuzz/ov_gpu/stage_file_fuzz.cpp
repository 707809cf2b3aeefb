// Any bytes read as a kept shader stage: the first byte picks the text asked for (the one written in the file,
// or another), and a module comes back only when the file holds that very text and whole SPIR-V words.
#include "ov_gpu/internal/stage_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::string_view source = "void main() {}";
  if ((data[0] & 1) != 0 && bytes.size() >= 16) {
    std::uint64_t length = 0;
    std::memcpy(&length, bytes.data() + 8, 8);
    if (length <= bytes.size() - 16) source = {reinterpret_cast<const char*>(bytes.data() + 16), length};
  }
  const auto spirv = ov_gpu::internal::read_stage_file(bytes, source);
  if (!spirv) return 0;
  if (spirv->empty() || spirv->front() != 0x07230203u) std::abort();
  if (ov_gpu::internal::stage_file_bytes(source, *spirv).size() != bytes.size()) std::abort();
  return 0;
}
