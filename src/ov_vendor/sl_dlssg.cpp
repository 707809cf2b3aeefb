/*
 * Turns the renderer's frame generation calls into Streamline calls. Each entry looks up the call
 * table afresh and gives 21 when there is none; otherwise it builds its records on the stack,
 * passes them by address and returns Streamline's code unchanged. `set_options` needs an earlier
 * step, since it calls through the pointer that `resolve` stored; the others go straight through
 * the table.
 */
#include "ov_vendor/sl_dlssg.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_vendor/camera.hpp"
#include "ov_vendor/sl_resource.hpp"

#include <array>
#include <string>

namespace ov_vendor::sl_dlssg {
namespace {

// Streamline's "not initialized", for every call while it isn't running.
constexpr std::int32_t kNotInitialized = 21;
// The renderer tags its four textures; a longer list is a broken caller.
constexpr std::size_t kMaxTags = 4;

sl_dlss::ViewportHandle viewport_of(std::uint32_t id) {
  sl_dlss::ViewportHandle v;
  v.id = id;
  return v;
}

// Size, mip count and format are asked of a valid texture only; without one the record gets a
// default extent, one mip level and an undefined format.
TargetTexture target_of(const ov_render::vendor::FramegenResource& r) {
  const ov_gpu::Extent3d size = r.texture.valid() ? r.texture.size() : ov_gpu::Extent3d{};
  return {.view = r.view,
          .texture = r.texture,
          .width = size.width,
          .height = size.height,
          .mip_levels = r.texture.valid() ? r.texture.mip_level_count() : 1,
          .format = r.texture.valid() ? r.texture.format() : ov_gpu::TextureFormat::Undefined,
          .usage = ov_gpu::usage_of(r.texture)};
}

}  // namespace

ov_render::vendor::Resolved FrameGeneration::resolve(std::string_view name) {
  const streamline::SlApi* sl = api();
  if (sl == nullptr) return {kNotInitialized, false};
  void* found = nullptr;
  // A string_view need not end in a null character, which the C call relies on, so the name is
  // copied first.
  const std::string text(name);
  const streamline::SlResult code = sl->slGetFeatureFunction(streamline::kDlssFrameGeneration, text.c_str(), &found);
  // Kept only when the lookup of this one name succeeds; a failure or another name leaves the
  // earlier pointer in place.
  if (code == 0 && name == "slDLSSGSetOptions") set_options_ = reinterpret_cast<SetOptions>(found);
  return {code, found != nullptr};
}

std::int32_t FrameGeneration::set_options(std::uint32_t viewport, const ov_render::vendor::FramegenOptions& options) {
  // Also refuses while Streamline runs but `resolve` has not found the function yet.
  if (api() == nullptr || set_options_ == nullptr) return kNotInitialized;
  DlssgOptions record;
  record.mode = options.mode;
  record.frames_to_generate = options.frames_to_generate;
  record.flag = options.flag;
  const sl_dlss::ViewportHandle v = viewport_of(viewport);
  return set_options_(&v, &record);
}

std::int32_t FrameGeneration::new_frame_token(ov_render::vendor::FrameToken& token, std::uint32_t frame_index) {
  const streamline::SlApi* sl = api();
  if (sl == nullptr) return kNotInitialized;
  return sl->slGetNewFrameToken(&token, &frame_index);
}

std::int32_t FrameGeneration::set_constants(const ov_render::vendor::FramegenConstants& constants,
                                            ov_render::vendor::FrameToken token, std::uint32_t viewport) {
  const streamline::SlApi* sl = api();
  if (sl == nullptr) return kNotInitialized;
  camera::SlConstants record;
  camera::sl_constants(record, constants.clip_from_world, constants.previous_clip_from_world,
                       constants.camera_position, constants.jitter, constants.reset);
  const sl_dlss::ViewportHandle v = viewport_of(viewport);
  return sl->slSetConstants(&record, token, &v);
}

std::int32_t FrameGeneration::set_tags(ov_render::vendor::FrameToken token, std::uint32_t viewport,
                                       std::span<const ov_render::vendor::FramegenTag> tags, VkCommandBuffer commands) {
  const streamline::SlApi* sl = api();
  if (sl == nullptr) return kNotInitialized;
  // Must come before the loop, which would otherwise write past the two fixed arrays: four tags
  // pass, five are fatal.
  if (tags.size() > kMaxTags) ov_base::fatal("DLSS frame generation takes at most {} tags, not {}", kMaxTags, tags.size());
  // The records live through the call; Streamline copies what it keeps of them.
  std::array<SlResource, kMaxTags> records{};
  std::array<ResourceTag, kMaxTags> given{};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const ov_render::vendor::FramegenTag& t = tags[i];
    // A tag without a resource still points at its own default record, so the pointer given is not
    // null.
    if (t.resource != nullptr) records[i] = sl_resource(target_of(*t.resource), t.resource->layout);
    given[i].resource = &records[i];
    given[i].buffer_type = t.buffer_type;
    given[i].lifecycle = t.lifecycle;
    // The source order is left, top, width, height: {5, 7, 40, 30} becomes left 5, top 7, width
    // 40, height 30.
    given[i].extent = {.top = t.extent[1], .left = t.extent[0], .width = t.extent[2], .height = t.extent[3]};
  }
  const sl_dlss::ViewportHandle v = viewport_of(viewport);
  return sl->slSetTagForFrame(token, &v, given.data(), static_cast<std::uint32_t>(tags.size()), commands);
}

std::int32_t FrameGeneration::free_resources(std::uint32_t feature, std::uint32_t viewport) {
  const streamline::SlApi* sl = api();
  if (sl == nullptr) return kNotInitialized;
  const sl_dlss::ViewportHandle v = viewport_of(viewport);
  return sl->slFreeResources(feature, &v);
}

FrameGeneration& frame_generation() {
  static FrameGeneration made;
  return made;
}

}  // namespace ov_vendor::sl_dlssg
