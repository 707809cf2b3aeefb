/*
 * Decodes the backdrop's binary file and moves the scene on by one frame at a time. The file
 * variant in MenuScene carries the progress: a request number, then either the decoded data or a
 * final failure. step_menu_scene first settles whether the scene is wanted, then takes the reply,
 * then looks at the models, so a file that arrives in a frame is checked against the models in
 * that same frame. The active flag pairs each round of model requests with one round of releases.
 */
#include "ov_app/present/menu/scene.hpp"

#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/bytes.hpp"
#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sky.hpp"

#include <fmt/format.h>

namespace ov_app::menu_scene {

using ov_assets::menu_scene::kScenePath;
using ov_assets::menu_scene::kModelNames;

namespace {

constexpr std::string_view kCutShort = "scene.bin: cut short";
// Magic 4, version 2, camera 3 × 2 and point count 2 bytes: 14 in all.
constexpr std::size_t kHeader = 14;
// Variant 2, position 6, yaw 2, scale 6 and tint 6 bytes: 22 in all.
constexpr std::size_t kRecord = 22;

// Signed, so a coordinate reaches from -327.68 to 327.67 m; -50 reads as -0.5.
float centimetres(const std::uint8_t* at) { return static_cast<float>(ov_base::load_le<std::int16_t>(at)) * 0.01f; }
// Unsigned, from 0 to 65.535; 1000 reads as 1.
float thousandths(const std::uint8_t* at) { return static_cast<float>(ov_base::load_u16le(at)) * 0.001f; }

std::array<float, 3> position_at(const std::uint8_t* at) {
  return {centimetres(at), centimetres(at + 2), centimetres(at + 4)};
}

// Reads kRecord bytes without a check of its own; the caller must have made sure they are there.
ScenePlacement placement_at(const std::uint8_t* at) {
  ScenePlacement p;
  p.variant = ov_base::load_u16le(at);
  p.translation = position_at(at + 2);
  // Yaw is stored in ten-thousandths of a radian: 15708 is 1.5708, a quarter turn. The 16-bit
  // range of about ±3.2767 covers a full circle.
  const float yaw = static_cast<float>(ov_base::load_le<std::int16_t>(at + 8)) * 0.0001f;
  const float sx = thousandths(at + 10);
  const float sy = thousandths(at + 12);
  const float sz = thousandths(at + 14);
  // The rotation about +y of the quaternion (0, sin a/2, 0, cos a/2).
  const auto s = static_cast<float>(ov_base::sin(static_cast<double>(yaw) * 0.5));
  const auto c = static_cast<float>(ov_base::cos(static_cast<double>(yaw) * 0.5));
  // Double-angle identities turn the half angle back into the whole one. For the quarter turn s
  // and c are both about 0.7071, so cos_a is about 0 and sin_a about 1.
  const float cos_a = 1.0f - 2.0f * s * s;
  const float sin_a = 2.0f * c * s;
  // Each column is multiplied by its own axis's scale, so the model is scaled along its own axes
  // before it is turned.
  p.columns = {{{sx * cos_a, 0.0f, -sx * sin_a}, {0.0f, sy, 0.0f}, {sz * sin_a, 0.0f, sz * cos_a}}};
  p.tint = {thousandths(at + 16), thousandths(at + 18), thousandths(at + 20)};
  return p;
}

std::string model_path(std::string_view name) { return ov_assets::baked_model_path(name).path; }

void warn_failed(std::string_view reason) {
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}; the menus stand on the plain frame", kScenePath, reason);
}

// Step 1: want the scene while the menus show, let it go when they are left.
void want_or_release(ov_ecs::World& world, MenuScene& scene, models::ModelRegistry& registry) {
  const bool menus_only = world.resource<ov_world::MenusOnly>().value;
  // Testing active keeps a second frame of the same showing from taking another reference to each
  // model.
  if (menus_only && !scene.active && !scene.has_failed()) {
    scene.active = true;
    // A file loaded or still awaited from an earlier showing is kept and not requested again.
    // Without a reader the state stays NotRequested, though the models are requested all the same.
    if (std::holds_alternative<NotRequested>(scene.file) && scene.assets) {
      scene.file = Requested{scene.assets->request(kScenePath)};
    }
    for (const std::string_view name : kModelNames) models::request_model(registry, model_path(name));
  } else if (!menus_only && scene.active) {
    scene.active = false;
    // The released models may be gone by the next showing, so readiness has to be found out anew.
    scene.ready = false;
    // This also runs for a scene that failed while active, which gives back the references it
    // took.
    for (const std::string_view name : kModelNames) models::release_named_ref(registry, model_path(name));
    auto& lights = world.resource_mut<lights::LightSet>();
    // The flame settings go back to their constants before lights_setup runs on the set.
    lights.fire_lamps.reset();
    lights.flame_power = ov_app::lights::kFlamePower;
    lights.flame_reach = ov_app::lights::kFlameReach;
    ov_app::lights::lights_setup(lights);
  }
}

// Step 2: the awaited reply, decoded; other numbers are stale and dropped.
void take_file(MenuScene& scene) {
  // Does not ask whether the scene is active, so a reply that comes after the menus are left is
  // still taken.
  const auto* requested = std::get_if<Requested>(&scene.file);
  if (requested == nullptr || !scene.assets) return;
  // Copied out because assigning scene.file below destroys the Requested that the pointer refers
  // to.
  const std::uint64_t awaited = requested->request;
  for (ov_platform::assets::AssetReply& reply : scene.assets->collect()) {
    if (reply.number != awaited) continue;
    // A read error takes the same form as a decoding error, so both end in one warning and Failed.
    std::expected<MenuSceneData, std::string> data =
        reply.result ? decode_menu_scene(*reply.result)
                     : std::expected<MenuSceneData, std::string>(std::unexpected(to_string(reply.result.error())));
    if (data) {
      scene.file = std::move(*data);
    } else {
      warn_failed(data.error());
      scene.file = Failed{};
    }
    return;
  }
}

// Step 4: a failed model gives the scene up; five finished ones make it ready.
void watch_models(MenuScene& scene, const models::ModelRegistry& registry) {
  // Once ready, the models are not looked at again until the scene has been left and shown anew.
  if (!scene.active || scene.ready || scene.loaded() == nullptr) return;
  bool all_finished = true;
  for (const std::string_view name : kModelNames) {
    const models::ModelEntry* entry = models::find_entry(registry, model_path(name));
    if (entry != nullptr && models::failed(entry->load)) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                   "the menus' scene: a model failed; the menus stand on the plain frame");
      // This drops the decoded data too, so loaded() turns null, the camera position is no longer
      // given and the warning cannot repeat.
      scene.file = Failed{};
      return;
    }
    // A missing entry counts as unfinished. The loop still goes on, since a later model may have
    // failed.
    if (entry == nullptr || !models::finished(entry->load)) all_finished = false;
  }
  if (all_finished) scene.ready = true;
}

}  // namespace

// Each read comes after a size check that covers it, and the order of the checks decides which
// error a short file gets. The shortest valid file is the 14-byte header plus four 4-byte counts,
// 30 bytes.
std::expected<MenuSceneData, std::string> decode_menu_scene(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size < 4) return std::unexpected(std::string(kCutShort));
  if (bytes[0] != 'O' || bytes[1] != 'V' || bytes[2] != 'M' || bytes[3] != 'S') {
    return std::unexpected(std::string("scene.bin: not a menu scene"));
  }
  if (size < 6) return std::unexpected(std::string(kCutShort));
  const std::uint16_t version = ov_base::load_u16le(bytes.data() + 4);
  if (version != 1) return std::unexpected(fmt::format("scene.bin: version {}", version));
  if (size < 12) return std::unexpected(std::string(kCutShort));
  MenuSceneData data;
  data.camera = position_at(bytes.data() + 6);
  if (size < kHeader) return std::unexpected(std::string(kCutShort));
  // Widened to 64 bits before the multiplication; at most 14 + 6 × 65535 = 393224 bytes are asked
  // for.
  const std::uint64_t points = ov_base::load_u16le(bytes.data() + 12);
  if (kHeader + 6 * points > size) return std::unexpected(std::string(kCutShort));
  data.points.reserve(points);
  for (std::uint64_t k = 0; k < points; ++k) data.points.push_back(position_at(bytes.data() + kHeader + 6 * k));
  std::uint64_t at = kHeader + 6 * points;
  for (std::vector<ScenePlacement>& group : data.groups) {
    // The position never passes the size, so size - at below cannot wrap around.
    if (at + 4 > size) return std::unexpected(std::string(kCutShort));
    const std::uint64_t count = ov_base::load_u32le(bytes.data() + at);
    at += 4;
    // The count is below 2^32, so 22 × count cannot overflow 64 bits.
    if (kRecord * count > size - at) return std::unexpected(std::string(kCutShort));
    // Reserved only after the check, so a huge count in a short file allocates nothing.
    group.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) group.push_back(placement_at(bytes.data() + at + kRecord * i));
    at += kRecord * count;
  }
  return data;
}

const MenuScene& scene_resource(const ov_ecs::World& play_world) { return play_world.resource<MenuScene>(); }

// An unwanted scene that has not failed is not settled either, because leaving the menus clears
// ready.
bool scene_settled(const MenuScene& scene) { return scene.ready || scene.has_failed(); }

std::optional<ov_world::WorldPos> step_menu_scene(ov_ecs::World& world) {
  auto& scene = world.resource_mut<MenuScene>();
  auto& registry = world.resource_mut<models::ModelRegistry>();
  want_or_release(world, scene, registry);
  take_file(scene);
  watch_models(scene, registry);
  // Step 5: the loading screen waits for a wanted scene.
  if (scene.active && !scene.has_failed() && !scene.ready) world.resource<ov_world::settle::Pending>().add_one();
  // Step 6: the menus' time of day, and the camera when the scene is there.
  if (!world.resource<ov_world::MenusOnly>().value) return std::nullopt;
  // Set in every frame the menus show, before the test for data, so it holds without a scene as
  // well.
  world.resource_mut<ov_world::sky::TimeOfDay>().value = 0.91f;
  const MenuSceneData* data = scene.loaded();
  if (data == nullptr) return std::nullopt;
  // Added as doubles, since a float near 19360 has steps of about 2 mm. A camera at (1, 2, -3)
  // gives (19361, 2, 19357); y needs no shift because the origin's y is 0.
  return ov_world::WorldPos{kSceneOrigin.x + static_cast<double>(data->camera[0]), static_cast<double>(data->camera[1]),
                            kSceneOrigin.z + static_cast<double>(data->camera[2])};
}

}  // namespace ov_app::menu_scene
