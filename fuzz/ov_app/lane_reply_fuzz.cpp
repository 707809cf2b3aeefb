// Any bytes given to the three lane answer decoders (ground mesh, sound clip, texture) decode or fail with a
// text; nothing is read past the end, and what decodes holds no more than the bytes could carry.
#include "ov_app/sound_files/clip_codec.hpp"
#include "ov_app/present/ground/ground_codec.hpp"
#include "ov_app/textures/texture_codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto mesh = ov_app::terrain::decode_ground_answer(bytes); mesh && *mesh) {
    if ((*mesh)->vertices.size() * 40 > size) std::abort();
  } else if (!mesh && mesh.error().empty()) {
    std::abort();
  }
  if (const auto clip = ov_app::sound_files::decode_clip_answer(bytes); clip) {
    if (const auto* decoded = std::get_if<ov_app::sound_files::Clip>(&clip->outcome)) {
      if (decoded->samples.size() * 4 + decoded->takes.size() * 8 > size) std::abort();
    }
  } else if (clip.error().empty()) {
    std::abort();
  }
  if (const auto reply = ov_app::textures::decode_texture_reply(bytes); reply) {
    if (const auto* picture = std::get_if<ov_app::textures::TexturePicture>(&*reply)) {
      if (picture->format > ov_app::textures::kLastTextureFormat) std::abort();
      if (picture->levels.size() * 8 > size) std::abort();
    }
  } else if (reply.error().empty()) {
    std::abort();
  }
  return 0;
}
