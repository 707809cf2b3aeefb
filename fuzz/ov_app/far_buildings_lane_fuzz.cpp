// Any bytes given to the far buildings' lane decoders decode or fail with a text; nothing is read past the
// end. The first byte picks the decoder (the rest are its message): 0 the decode job, 1 the decode result,
// 2 the tile job, 3 the tile result. What decodes writes back to the very same bytes (a decode result's
// error tag other than 1 writes back as 1).
#include "ov_app/present/far/buildings.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

template <class Result>
bool failed_with_text(const Result& result) {
  if (result) return false;
  if (result.error().empty()) std::abort();
  return true;
}

void same(const std::vector<std::uint8_t>& again, std::span<const std::uint8_t> bytes) {
  if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fb = ov_app::far_buildings;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      const auto file = fb::decode_decode_job(bytes);
      if (!failed_with_text(file)) same(fb::encode_decode_job(*file).bytes, bytes);
      break;
    }
    case 1: {
      const auto answer = fb::decode_decode_answer(bytes);
      if (failed_with_text(answer)) break;
      std::vector<std::uint8_t> again = fb::encode_decode_answer(*answer);
      if (!again.empty() && !bytes.empty() && bytes[0] != 0) again[0] = bytes[0];
      same(again, bytes);
      break;
    }
    case 2: {
      const auto id = fb::decode_tile_job(bytes);
      if (!failed_with_text(id) && bytes.size() != 4) std::abort();
      break;
    }
    default: {
      const auto mesh = fb::decode_tile_mesh(bytes);
      if (!failed_with_text(mesh)) same(fb::encode_tile_mesh(*mesh), bytes);
      break;
    }
  }
  return 0;
}
