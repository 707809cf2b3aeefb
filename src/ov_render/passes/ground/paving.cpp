/*
 * Uploads loaded pictures into new textures, stores them in `GroundPictures` and only then
 * rebuilds the bind group. That order matters because the group is made from views of whichever
 * textures are stored at that moment.
 */
#include "ov_render/passes/ground/paving.hpp"

#include "ov_base/log.hpp"

namespace ov_render::paving {

namespace {

ov_gpu::Texture upload(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const PictureLevels& picture) {
  ov_gpu::Texture texture = picture_texture(device, "ground picture", picture);
  write_texture_levels(queue, texture, 0, picture);
  return texture;
}

}  // namespace

void set_cobble(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                const PictureLevels& colour, const PictureLevels& relief) {
  pictures.cobble_color = upload(device, queue, colour);
  pictures.cobble_relief = upload(device, queue, relief);
  // One rebuild after both textures are stored; built between the two, the group would pair the
  // new colour with the old relief.
  pictures.group = terrain::ground_bind_group(device, pictures);
}

void set_snow(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
              const PictureLevels& snow) {
  pictures.snow = upload(device, queue, snow);
  pictures.group = terrain::ground_bind_group(device, pictures);
}

bool set_layers(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                std::span<const PictureLevels, 14> layers) {
  const PictureLevels& first = layers[0];
  // All layers are compared before anything is made, so a refusal leaves the textures and the
  // group untouched. The layers of one array texture have to share size, format and level count.
  for (const PictureLevels& layer : layers) {
    if (layer.width != first.width || layer.height != first.height || layer.kind != first.kind ||
        layer.levels.size() != first.levels.size()) {
      ov_base::log(ov_base::LogLevel::Warn, "ov_render::paving",
                   "the ground's layers differ in size or format; the stand-ins stay");
      return false;
    }
  }
  ov_gpu::Texture array = picture_texture(device, "ground picture", first, 14);
  for (std::uint32_t i = 0; i < layers.size(); ++i) write_texture_levels(queue, array, i, layers[i]);
  // Stored only once all fourteen layers are written.
  pictures.layers = std::move(array);
  pictures.group = terrain::ground_bind_group(device, pictures);
  return true;
}

}  // namespace ov_render::paving
