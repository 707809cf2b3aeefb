/*
 * Packs a compiled stage and the text it came from into one byte buffer, and unpacks it only for
 * that same text. The reader checks the head, then the text, then the words, and each check makes
 * the next one's offsets valid.
 */
#include "ov_gpu/internal/stage_file.hpp"

#include <bit>
#include <cstring>

namespace ov_gpu::internal {
namespace {

// The integers are copied in the host's byte order, which is the file's order only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);

constexpr std::string_view kMagic = "OVSP";
constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kSpirvMagic = 0x07230203u;
// Magic at 0, format at 4, text length at 8, so the text starts at byte 16.
constexpr std::size_t kHead = 4 + 4 + 8;

}  // namespace

std::vector<std::uint8_t> stage_file_bytes(std::string_view source, std::span<const std::uint32_t> spirv) {
  // Sized once and copied into by offset (inserting into a reserved vector trips GCC 12's overflow warning at -O2).
  std::vector<std::uint8_t> out(kHead + source.size() + spirv.size_bytes());
  const std::uint64_t length = source.size();
  std::memcpy(out.data(), kMagic.data(), kMagic.size());
  std::memcpy(out.data() + 4, &kFormat, 4);
  std::memcpy(out.data() + 8, &length, 8);
  if (!source.empty()) std::memcpy(out.data() + kHead, source.data(), source.size());
  if (!spirv.empty()) std::memcpy(out.data() + kHead + source.size(), spirv.data(), spirv.size_bytes());
  return out;
}

std::optional<std::vector<std::uint32_t>> read_stage_file(std::span<const std::uint8_t> bytes,
                                                          std::string_view source) {
  if (bytes.size() < kHead || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return std::nullopt;
  std::uint32_t format = 0;
  std::memcpy(&format, bytes.data() + 4, 4);
  std::uint64_t length = 0;
  std::memcpy(&length, bytes.data() + 8, 8);
  // The first check keeps this subtraction from wrapping; the last one keeps the comparison below
  // inside the buffer.
  if (format != kFormat || length != source.size() || bytes.size() - kHead < length) return std::nullopt;
  if (std::memcmp(bytes.data() + kHead, source.data(), source.size()) != 0) return std::nullopt;
  const std::span<const std::uint8_t> rest = bytes.subspan(kHead + source.size());
  // An empty rest must go here, since front() below needs a word.
  if (rest.empty() || rest.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint32_t> spirv(rest.size() / 4);
  std::memcpy(spirv.data(), rest.data(), rest.size());
  if (spirv.front() != kSpirvMagic) return std::nullopt;
  return spirv;
}

}  // namespace ov_gpu::internal
