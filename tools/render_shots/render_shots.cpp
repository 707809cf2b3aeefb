// render_shots: draws one of the renderer's synthetic scenes (`ov_render/testing/shots/shots.hpp`) in an offscreen
// renderer of the scene's size (256 × 256; "lod" 320 × 240) and writes its "hdr scene" as a PNG: each channel min(c,
// 1), sRGB-encoded; for "post", the offscreen output as the post chain left it. "water" (where the test libraries are
// built) is the sample stream from above, its water made and handed over by the game's own path
// (`ov_app/testing/stream_water.hpp`), 256 × 256, in the start-up light; "water-noon" (there too) the same at
// 128 × 128 with the sun at its highest (the water picture test's golden); "wakes" (there too) that stream
// with a wader's wake stepped in the renderer's wake simulation; "kit" (there too) the sample town's four
// houses painted with the sample kit's layer textures, loaded and handed over by the game's own path
// (`ov_app/testing/kit_walls.hpp`); "effects" (there too) a fire burst and an ice shatter handed over by the effects
// presenter
// (`ov_app/testing/effects_scene.hpp`); "figures" (there too) a knight, a skeleton, a wolf and a horse stepped by
// the figures presenter and drawn through the frame sync's stand-in sheets (`ov_app/testing/figures_scene.hpp`);
// "viewmodel" (there too) that row seen in first person, the sword and shield held in front, and
// "viewmodel-swing", "viewmodel-bow" and "viewmodel-staff" the same with the sword halfway through a forehand,
// the bow drawn with its arrow nocked, and the staff thrust ahead as a spell goes; "viewmodel-sheathed",
// "viewmodel-climb" and "viewmodel-turn" with the gear sheathed, the hands on a ladder's rungs, and the sword
// and shield lagging a camera turning left;
// "animals" (there too) a sheep, a cow, a pig, a dog, a farm horse and a hen posed by the animals presenter and
// drawn the same way; "wild" (there too) one wild animal of each kind, from a stag to a songbird, posed by the
// same presenter's wild animals; "carts" (there too) a horse team and an ox team walking, placed by the carts
// presenter; "boats" (there too) at 320 × 240 a knight rowing a boat down the stream beside a resting boat, laid
// out by the boats presenter (`ov_app/testing/boat_scene.hpp`); "market" (there too) at 320 × 240 the sample
// realm's market with a cart crossing it and the rowboat rowed on the pond beyond (`ov_app/testing/market_scene.hpp`);
// "figures-world" (there too) at 320 × 240 a knight, a skeleton, a wolf and a horse standing on the sample world's
// hills, the three beasts through the sample world's models (`ov_app/testing/figures_world_scene.hpp`), and
// "figures-world-0.00" to "figures-world-0.99" the same row under the sample world's air at that time of day
// ("figures-world-0.73" with the moon at its highest);
// "models-large", "models-small", "models-loot" and "models-props" (there too) at 640 × 200 every animal, child and
// prop model the sample world writes, in four rows by size, each drawn through its model
// (`ov_app/testing/sample_models_scene.hpp`);
// "townsfolk-bodies" a man, a woman and a child of the sample realm on the body models, with a keeper and a
// craftsman at their acts (`ov_app/testing/townsfolk_bodies_scene.hpp`); "people" (there too) seven townsfolk at their
// acts and the trader waving, stepped by the people
// presenter; "portraits" (there too) the knight creator at 640 × 480 through the interface frame, its live figure
// painted by the frame sync's portrait step through the studio passes (`ov_app/testing/portrait_scene.hpp`), and
// "creator-720" and "creator-480" the same at 1280 × 720 and 800 × 480;
// "sheet-figure" and "sheet-staff" (there too) the character sheet at 640 × 480 with its turning knight painted the
// same way, holding sword and shield as the sheet opens, or turned the other way with his glowing staff;
// "weather" and "mist" (there too) the rain passes with the shafts, a bolt and rain, or the low mist and a bank,
// as the frame sync's weather steps make them, and "dusk-weather" the shafts, a mist bank, the bolt and rain under
// the "sky" scene's dusk clouds (`ov_app/testing/weather_scene.hpp`); "cliffs" (there too) the
// sample cliff chunk's rock and ledge bushes from the foot of the mesa with a middle-distance escarpment behind it,
// built by the cliffs presenters' jobs and handed over by "sync cliffs" (`ov_app/testing/cliff_scene.hpp`), and
// "ledges" the largest ledge bush from a few metres above; "air-0.23", "air-0.47", "air-0.73" and "air-0.98" (there
// too) the sample world's sky at those times of day, its atmosphere from the air system, at 128 × 96
// (`ov_app/testing/sample_sky.hpp`; the picture tests' goldens are these); "world-0.23" to "world-0.98" (there too) the
// sample town under that atmosphere, at 128 × 96 (`sample_world_sky.hpp`, goldens too); "town" and "dusk" (there too)
// the sample chunk (0, 0) with its walls, kit pieces and oaks by day and at dusk with its lamps and windows lit
// (`ov_app/testing/town_scene.hpp`); "meadow" (there too) at 128 × 128 that chunk's ground cover grown by the cover
// presenter's job and handed over by the frame sync's cover step (`ov_app/testing/meadow_scene.hpp`); "horizon" (there
// too) at 256 × 128 the sample world's far land built by the far meshes presenter and handed over by the frame sync's
// far step (`ov_app/testing/horizon_scene.hpp`); "townsfolk" (there too) at 384 × 256 the sample town's game a second
// into play from the knight's eyes, its persons at home in the houses' row and about the town on the game's own ground
// (`ov_app/testing/townsfolk_scene.hpp`), and "townsfolk-houses" the same with the houses the chunks draw about them;
// "room" (there too) at 256 × 192 a house of the first street seen from inside by day, its west door open, lit by
// its hearth and the day through the doorway (`ov_app/testing/room_scene.hpp`);
// "wood" (there too) nine sample oaks from 320 m, their crowns drawn as the impostor cards the frame sync's models
// hand-over baked, and "wood-meshes" the same oaks uploaded without the bake, drawn as meshes
// (`ov_app/testing/wood_scene.hpp`); "solids" (there too) at 128 × 128 a rock outcrop and a cave shaft of one chunk, meshed by the ground mesh job and
// handed over by "sync terrain" (`ov_app/testing/solids_scene.hpp`). "framegen" is the frame generation's scene
// (`ov_render/testing/shots/framegen.hpp`) at 256 × 192: the previous real picture, the made frame halfway and the next real
// picture side by side; "temporal" at 384 × 96 the own temporal upscaler's first and eighth frames of an analytic
// picture at half the display's size beside that picture's supersampled reference (384 × 192 where the test libraries
// are built, the twins' run of the same frames below); "temporal-passes" (where the test libraries are built) at 768 ×
// 288 the upscaler's passes on the GPU above their twins' run below, and there "vendor-blit" is the blit's output
// beside its twin's picture, and "figure-shadow" at 256 × 256 the skinned strip standing in the sun on lit ground,
// casting its shadow through the figures' shadow pipeline (`ov_render/testing/figure_shadow_scene.hpp`), and
// "figure-textured" the same strip whose sheet takes a checker picture as its base colour.
//
//   render_shots light light.png   # exit 0 with the picture written
//
// Exit 1 for an unknown scene, 2 on other trouble (usage, no GPU, the file), each with one line on standard
// error.
#include "ov_render/testing/shots/framegen.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "support/png_file.hpp"
#ifdef OV_TWIN_SHOTS
#include "ov_render/testing/figure_shadow_scene.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/temporal_frames.hpp"
#include "ov_render/testing/temporal_twin.hpp"
#endif
#ifdef OV_WATER_SHOT
#include "ov_app/testing/boat_scene.hpp"
#include "ov_app/testing/cliff_scene.hpp"
#include "ov_app/testing/effects_scene.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_app/testing/figures_world_scene.hpp"
#include "ov_app/testing/horizon_scene.hpp"
#include "ov_app/testing/sample_models_scene.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/market_scene.hpp"
#include "ov_app/testing/meadow_scene.hpp"
#include "ov_app/testing/portrait_scene.hpp"
#include "ov_app/testing/room_scene.hpp"
#include "ov_app/testing/sample_sky.hpp"
#include "ov_app/testing/sample_world_sky.hpp"
#include "ov_app/testing/solids_scene.hpp"
#include "ov_app/testing/stream_water.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_app/testing/townsfolk_bodies_scene.hpp"
#include "ov_app/testing/townsfolk_scene.hpp"
#include "ov_app/testing/weather_scene.hpp"
#include "ov_app/testing/wood_scene.hpp"
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

int framegen_shot(ov_render::Renderer& r, const char* png_path) {
  constexpr std::uint32_t kWidth = 256, kHeight = 192;
  const ov_render::framegen::ShotPictures shot = ov_render::framegen::shot_pictures(r.device, r.queue, kWidth, kHeight);
  if (shot.made.size() != std::size_t{kWidth} * kHeight * 4) {
    std::fprintf(stderr, "render_shots: the picture could not be read back\n");
    return 2;
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{kWidth} * 3 * kHeight * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (const auto* picture : {&shot.previous, &shot.made, &shot.next}) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
        rgb.insert(rgb.end(), {(*picture)[i], (*picture)[i + 1], (*picture)[i + 2]});
      }
    }
  }
  if (!ov_tools::write_png(png_path, kWidth * 3, kHeight, 3, rgb)) {
    std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}

// The renderer's "hdr scene" as an sRGB PNG.
int scene_png(ov_render::Renderer& r, const char* png_path) {
  const auto texels = ov_render::shots::read_rgba16f(r, r.hdr_scene);
  if (texels.empty()) {
    std::fprintf(stderr, "render_shots: the picture could not be read back\n");
    return 2;
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(texels.size() * 3);
  for (const auto& t : texels) {
    for (int k = 0; k < 3; ++k) rgb.push_back(ov_render::shots::srgb_byte(t[k]));
  }
  const auto size = r.hdr_scene.size();
  if (!ov_tools::write_png(png_path, size.width, size.height, 3, rgb)) {
    std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}

#ifdef OV_TWIN_SHOTS
// The scene "temporal-passes" (`ov_render/testing/temporal_frames.hpp`): the eighth frame of the passes' scene,
// the square moving, at 64 × 48 from a render size of 32 × 24. Top row the GPU's, bottom row the twins' run
// over the same eight frames: this frame's luma, its masks (red disoccluded, green reactive × 4, blue
// gathered history), the history and the output; each picture shown 3 × 3 pixels a texel, render-size ones
// twice as large again.
int temporal_passes_png(ov_render::Renderer& r, const char* png_path) {
  namespace twin = ov_render::testing::temporal_twin;
  constexpr std::uint32_t kScale = 3;
  ov_render::testing::use_own_upscaler(r, 0.5f);
  ov_render::temporal::PictureFeed feed(r);
  twin::Run run(r.render_size, r.display_size());
  ov_render::testing::GpuFrame f;
  twin::Picture shown;
  for (std::uint32_t k = 0; k < 8; ++k) {
    f = ov_render::testing::passes_frame(r, feed, k);
    shown = run.frame(f.block, f.scene_depth, f.velocity, f.graded);
  }
  const auto [dw, dh] = r.display_size();
  const auto [rw, rh] = r.render_size;
  if (f.output.size() != std::size_t{dw} * dh * 3 || rw * 2 != dw || rh * 2 != dh) {
    std::fprintf(stderr, "render_shots: the picture could not be read back\n");
    return 2;
  }
  twin::Picture output(dw, dh);
  for (std::size_t i = 0; i < output.texels.size(); ++i) {
    output.texels[i] = {f.output[i * 3] / 255.0f, f.output[i * 3 + 1] / 255.0f, f.output[i * 3 + 2] / 255.0f, 1.0f};
  }
  const auto luma = [](const twin::vec4& v) { return twin::vec4{v.x, v.x, v.x, 1.0f}; };
  const auto masks = [](const twin::vec4& v) { return twin::vec4{v.y, v.x * 4.0f, v.w, 1.0f}; };
  const auto colour = [](const twin::vec4& v) { return v; };
  struct Panel {
    const twin::Picture* gpu;
    const twin::Picture* twin;
    twin::vec4 (*show)(const twin::vec4&);
    std::uint32_t step;  // display pixels a texel
  };
  const Panel panels[] = {{&f.luma[0], &run.luma(), luma, 2},
                          {&f.masks[0], &run.masks(), masks, 2},
                          {&f.history[0], &run.history(), colour, 1},
                          {&output, &shown, colour, 1}};
  const std::uint32_t width = dw * kScale * 4, height = dh * kScale * 2;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Panel& p = panels[x / (dw * kScale)];
      const twin::Picture& picture = y < dh * kScale ? *p.gpu : *p.twin;
      const std::uint32_t px = x % (dw * kScale) / kScale / p.step, py = y % (dh * kScale) / kScale / p.step;
      const twin::vec4 v = p.show(picture.at(px, py));
      const std::size_t i = (std::size_t{y} * width + x) * 3;
      rgb[i] = byte(v.x);
      rgb[i + 1] = byte(v.y);
      rgb[i + 2] = byte(v.z);
    }
  }
  if (!ov_tools::write_png(png_path, width, height, 3, rgb)) {
    std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}
// The scene "vendor-blit" where the twins are built: the blit's output beside its twin's sharpening of the same
// vendor output ("graded" copied), 512 × 256.
int vendor_blit_png(ov_render::Renderer& r, const char* png_path) {
  namespace twin = ov_render::testing::temporal_twin;
  ov_render::shots::draw_vendor_blit_scene(r, ov_render::shots::kVendorBlitSharpness);
  const std::vector<std::uint8_t> shown = ov_render::shots::read_output_rgb(r);
  const std::vector<std::byte> graded = ov_render::testing::read_level(r, r.chain.post->graded.texture);
  const auto [w, h] = r.display_size();
  if (shown.size() != std::size_t{w} * h * 3 || graded.size() != std::size_t{w} * h * 4) {
    std::fprintf(stderr, "render_shots: the picture could not be read back\n");
    return 2;
  }
  twin::Picture picture(w, h);
  for (std::size_t i = 0; i < picture.texels.size(); ++i) {
    const auto v = [&](std::size_t c) { return static_cast<float>(std::to_integer<int>(graded[i * 4 + c])) / 255.0f; };
    picture.texels[i] = {v(0), v(1), v(2), v(3)};
  }
  const twin::Picture want = twin::rcas(picture, ov_render::shots::kVendorBlitSharpness);
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{w} * 2 * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t row = std::size_t{y} * w;
    rgb.insert(rgb.end(), shown.begin() + static_cast<std::ptrdiff_t>(row * 3),
               shown.begin() + static_cast<std::ptrdiff_t>((row + w) * 3));
    for (std::uint32_t x = 0; x < w; ++x) {
      const twin::vec4& t = want.texels[row + x];
      rgb.insert(rgb.end(), {byte(t.x), byte(t.y), byte(t.z)});
    }
  }
  if (!ov_tools::write_png(png_path, w * 2, h, 3, rgb)) {
    std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}
#endif

// The scene "temporal" (`ov_render/testing/shots/temporal.hpp`): its first and eighth frames through the own temporal
// upscaler and its supersampled reference, side by side; where the twins are built, the twins' run of the same
// two frames below them.
int temporal_png(ov_render::Renderer& r, const char* png_path) {
  const auto [width, height] = r.display_size();
  const std::size_t row = std::size_t{width} * 3;
#ifdef OV_TWIN_SHOTS
  namespace twin = ov_render::testing::temporal_twin;
  ov_render::testing::use_own_upscaler(r, 0.5f);
  ov_render::temporal::PictureFeed feed(r);
  twin::Run run(r.render_size, r.display_size());
  ov_render::temporal::TemporalShot shot;
  std::vector<std::uint8_t> twin_first, twin_last;
  const auto bytes = [](const twin::Picture& p) {
    std::vector<std::uint8_t> out;
    out.reserve(p.texels.size() * 3);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (const twin::vec4& t : p.texels) out.insert(out.end(), {byte(t.x), byte(t.y), byte(t.z)});
    return out;
  };
  for (std::uint32_t k = 0; k < 8; ++k) {
    const auto [rw, rh] = r.render_size;
    const ov_render::testing::GpuFrame f = ov_render::testing::drawn_frame(
        r, feed, k,
        ov_render::temporal::shaded_frame(ov_render::temporal::scene_at, rw, rh,
                                          ov_render::temporal::jitter_pixels(k, r.view_state.jitter_phases)));
    const std::vector<std::uint8_t> mine = bytes(run.frame(f.block, f.scene_depth, f.velocity, f.graded));
    shot.last = f.output;
    twin_last = mine;
    if (k == 0) {
      shot.first = f.output;
      twin_first = mine;
    }
  }
  shot.reference = ov_render::temporal::reference_picture(width, height, ov_render::temporal::scene_at);
  const std::vector<const std::vector<std::uint8_t>*> rows[2] = {{&shot.first, &shot.last, &shot.reference},
                                                                 {&twin_first, &twin_last, &shot.reference}};
#else
  const ov_render::temporal::TemporalShot shot = ov_render::temporal::temporal_shot(r);
  const std::vector<const std::vector<std::uint8_t>*> rows[1] = {{&shot.first, &shot.last, &shot.reference}};
#endif
  if (shot.first.size() != row * height || shot.last.size() != row * height) {
    std::fprintf(stderr, "render_shots: the picture could not be read back\n");
    return 2;
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(row * 3 * height * std::size(rows));
  for (const auto& pictures : rows) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (const auto* picture : pictures) {
        rgb.insert(rgb.end(), picture->begin() + static_cast<std::ptrdiff_t>(y * row),
                   picture->begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
      }
    }
  }
  if (!ov_tools::write_png(png_path, width * 3, height * static_cast<std::uint32_t>(std::size(rows)), 3, rgb)) {
    std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
    return 2;
  }
  return 0;
}

// The time of day of an "air-T" scene, or a negative value for another name.
float air_time([[maybe_unused]] std::string_view scene) {
#ifdef OV_WATER_SHOT
  for (const float t : ov_app::testing::kSampleSkyTimes) {
    if (scene == ov_app::testing::sample_sky_scene(t)) return t;
  }
#endif
  return -1.0f;
}

// The time of day of a "world-T" scene, or a negative value for another name.
float world_time([[maybe_unused]] std::string_view scene) {
#ifdef OV_WATER_SHOT
  for (const float t : ov_app::testing::kSampleSkyTimes) {
    if (scene == ov_app::testing::sample_world_scene(t)) return t;
  }
#endif
  return -1.0f;
}

// The time of day of a "figures-world-T" scene (T from 0.00 to 0.99, two decimals), or a negative value for
// another name.
float figures_world_time([[maybe_unused]] std::string_view scene) {
#ifdef OV_WATER_SHOT
  for (int k = 0; k < 100; ++k) {
    const float t = static_cast<float>(k) / 100.0f;
    if (scene == ov_app::testing::figures_world_scene(t)) return t;
  }
#endif
  return -1.0f;
}

int run(const char* scene, const char* png_path) {
  const float air = air_time(scene);
  const float figures_world_air = figures_world_time(scene);
  const bool sheet_figure = std::string_view(scene) == "sheet-figure" || std::string_view(scene) == "sheet-staff";
  const bool creator_720 = std::string_view(scene) == "creator-720";
  const bool creator_480 = std::string_view(scene) == "creator-480";
  const bool portraits = std::string_view(scene) == "portraits" || sheet_figure || creator_720 || creator_480;
  const float world = world_time(scene);
  const auto [width, height] =
      air >= 0.0f || world >= 0.0f           ? std::pair<std::uint32_t, std::uint32_t>{128, 96}
      : creator_720                          ? std::pair<std::uint32_t, std::uint32_t>{1280, 720}
      : creator_480                          ? std::pair<std::uint32_t, std::uint32_t>{800, 480}
      : portraits                            ? std::pair<std::uint32_t, std::uint32_t>{640, 480}
      : std::string_view(scene) == "horizon" ? std::pair<std::uint32_t, std::uint32_t>{256, 128}
      : std::string_view(scene) == "meadow" || std::string_view(scene) == "water-noon" ||
              std::string_view(scene) == "solids"
          ? std::pair<std::uint32_t, std::uint32_t>{128, 128}
      : std::string_view(scene) == "temporal-passes" ? std::pair<std::uint32_t, std::uint32_t>{64, 48}
      : std::string_view(scene) == "figure-shadow" || std::string_view(scene) == "figure-textured"
          ? std::pair<std::uint32_t, std::uint32_t>{256, 256}
      : std::string_view(scene) == "boats" || std::string_view(scene) == "market" ||
              std::string_view(scene) == "figures-world" || figures_world_air >= 0.0f
          ? std::pair<std::uint32_t, std::uint32_t>{320, 240}
      : std::string_view(scene) == "townsfolk" || std::string_view(scene) == "townsfolk-houses"
          ? std::pair<std::uint32_t, std::uint32_t>{384, 256}
      : std::string_view(scene) == "townsfolk-bodies" ? std::pair<std::uint32_t, std::uint32_t>{256, 160}
      : std::string_view(scene) == "room"             ? std::pair<std::uint32_t, std::uint32_t>{256, 192}
      : std::string_view(scene).starts_with("models-") ? std::pair<std::uint32_t, std::uint32_t>{640, 200}
          : ov_render::shots::scene_size(scene);
  auto renderer = ov_render::renderer_new_offscreen(width, height);
  if (!renderer) {
    std::fprintf(stderr, "render_shots: %s\n", renderer.error().c_str());
    return 2;
  }
  ov_render::Renderer& r = **renderer;
  if (std::string_view(scene) == "framegen") return framegen_shot(r, png_path);
  if (std::string_view(scene) == "temporal") return temporal_png(r, png_path);
#ifdef OV_TWIN_SHOTS
  if (std::string_view(scene) == "temporal-passes") return temporal_passes_png(r, png_path);
  if (std::string_view(scene) == "vendor-blit") return vendor_blit_png(r, png_path);
  if (std::string_view(scene) == "figure-shadow" || std::string_view(scene) == "figure-textured") {
    ov_render::testing::draw_figure_shadow_scene(
        r, {.look = ov_render::shots::Look::Lit, .checkered = std::string_view(scene) == "figure-textured"});
    return scene_png(r, png_path);
  }
#endif
#ifdef OV_WATER_SHOT
  if (portraits) {
    ov_ecs::World play_world;
    const ov_rules::looks::Looks looks = ov_app::testing::portrait_scene_looks();
    const bool staff = std::string_view(scene) == "sheet-staff";
    if ((sheet_figure ? ov_app::testing::draw_sheet_figure(r, play_world, looks, staff ? 0.6f : -0.35f, staff)
                      : ov_app::testing::draw_creator_portrait(r, play_world, looks)) == 0) {
      std::fprintf(stderr, "render_shots: the portrait was not painted\n");
      return 2;
    }
    const std::vector<std::uint8_t> shown = ov_render::shots::read_output_rgb(r);
    if (shown.empty() || !ov_tools::write_png(png_path, width, height, 3, shown)) {
      std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
      return 2;
    }
    return 0;
  }
  // The scenes drawn through the game's own paths.
  const bool kit = std::string_view(scene) == "kit";
  const bool effects = std::string_view(scene) == "effects";
  const bool figures = std::string_view(scene) == "figures";
  const bool held = std::string_view(scene) == "viewmodel";
  const bool swing = std::string_view(scene) == "viewmodel-swing";
  const bool bow = std::string_view(scene) == "viewmodel-bow";
  const bool staff_cast = std::string_view(scene) == "viewmodel-staff";
  const bool sheathed = std::string_view(scene) == "viewmodel-sheathed";
  const bool climbing = std::string_view(scene) == "viewmodel-climb";
  const bool turning = std::string_view(scene) == "viewmodel-turn";
  const bool held_more = sheathed || climbing || turning;
  const bool animals = std::string_view(scene) == "animals";
  const bool wild = std::string_view(scene) == "wild";
  const bool carts = std::string_view(scene) == "carts";
  const bool boats = std::string_view(scene) == "boats";
  const bool market = std::string_view(scene) == "market";
  const bool figures_world = std::string_view(scene) == "figures-world" || figures_world_air >= 0.0f;
  const bool folk = std::string_view(scene) == "people";
  const bool folk_bodies = std::string_view(scene) == "townsfolk-bodies";
  const bool rain = std::string_view(scene) == "weather";
  const bool mist = std::string_view(scene) == "mist";
  const bool dusk = std::string_view(scene) == "dusk-weather";
  const bool wakes = std::string_view(scene) == "wakes";
  const bool water_noon = std::string_view(scene) == "water-noon";
  const bool rock = std::string_view(scene) == "cliffs";
  const bool solids = std::string_view(scene) == "solids";
  const bool ledges = std::string_view(scene) == "ledges";
  const bool town = std::string_view(scene) == "town";
  const bool town_dusk = std::string_view(scene) == "dusk";
  const bool meadow = std::string_view(scene) == "meadow";
  const bool horizon = std::string_view(scene) == "horizon";
  const bool townsfolk = std::string_view(scene) == "townsfolk";
  const bool townsfolk_houses = std::string_view(scene) == "townsfolk-houses";
  const bool models_large = std::string_view(scene) == "models-large";
  const bool models_small = std::string_view(scene) == "models-small";
  const bool models_loot = std::string_view(scene) == "models-loot";
  const bool models_props = std::string_view(scene) == "models-props";
  const bool wood = std::string_view(scene) == "wood";
  const bool wood_meshes = std::string_view(scene) == "wood-meshes";
  const bool room = std::string_view(scene) == "room";
  const bool game_scene = kit || effects || figures || held || swing || bow || staff_cast || held_more || animals ||
                          wild || carts || boats || market || figures_world || folk || folk_bodies || rain || mist || dusk ||
                          water_noon || wakes || rock || solids || ledges || town || town_dusk || meadow || horizon ||
                          townsfolk || townsfolk_houses || models_large || models_small || models_loot ||
                          models_props || wood || wood_meshes || room || air >= 0.0f || world >= 0.0f ||
                          std::string_view(scene) == "water";
  if (world >= 0.0f) {
    ov_app::testing::draw_sample_world(r, world);
  } else if (air >= 0.0f) {
    ov_app::testing::draw_sample_sky(r, air);
  } else if (room) {
    ov_app::testing::draw_sample_room(r);
  } else if (town || town_dusk) {
    ov_app::testing::draw_sample_town(r, town ? ov_app::testing::TownHour::Day : ov_app::testing::TownHour::Dusk);
  } else if (wood || wood_meshes) {
    ov_app::testing::draw_sample_wood(r, wood ? ov_app::testing::WoodLook::Cards : ov_app::testing::WoodLook::Meshes);
  } else if (meadow) {
    ov_app::testing::draw_sample_meadow(r);
  } else if (horizon) {
    ov_app::testing::draw_sample_horizon(r);
  } else if (models_large || models_small || models_loot || models_props) {
    using ov_app::testing::SampleRow;
    ov_app::testing::draw_sample_models_scene(r, models_large   ? SampleRow::Large
                                                 : models_small ? SampleRow::Small
                                                 : models_loot  ? SampleRow::Loot
                                                                : SampleRow::Props);
  } else if (townsfolk || townsfolk_houses) {
    ov_app::testing::draw_sample_townsfolk(r, true, townsfolk_houses);
  } else if (rock) {
    ov_app::testing::draw_cliff_scene(r, true, true, true);
  } else if (solids) {
    ov_app::testing::draw_solids_scene(r, true);
  } else if (ledges) {
    ov_app::testing::draw_cliff_scene(r, true, false, true, ov_app::testing::cliff_scene_ledge_view());
  } else if (figures) {
    ov_ecs::World play_world;
    ov_app::testing::draw_figures_scene(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (held || swing || bow || staff_cast || held_more) {
    using ov_app::testing::HeldShot;
    ov_ecs::World play_world;
    ov_app::testing::draw_view_model_scene(r, play_world, {0.42, 0.5, 0.62, 1.0},
                                           swing        ? HeldShot::MidSwing
                                           : bow        ? HeldShot::BowDrawn
                                           : staff_cast ? HeldShot::StaffCast
                                           : sheathed   ? HeldShot::Sheathed
                                           : climbing   ? HeldShot::Climbing
                                           : turning    ? HeldShot::Turning
                                                        : HeldShot::SwordAndShield);
  } else if (animals) {
    ov_ecs::World play_world;
    ov_app::testing::draw_animals_scene(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (wild) {
    ov_ecs::World play_world;
    ov_app::testing::draw_wild_scene(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (carts) {
    ov_ecs::World play_world;
    ov_app::testing::draw_carts_scene(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (boats) {
    ov_app::testing::draw_boat_scene(r);
  } else if (market) {
    ov_app::testing::draw_market_scene(r);
  } else if (figures_world) {
    ov_app::testing::draw_figures_world_scene(
        r, true, figures_world_air >= 0.0f ? std::optional<float>(figures_world_air) : std::nullopt);
  } else if (folk) {
    ov_ecs::World play_world;
    ov_app::testing::draw_people_scene(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (folk_bodies) {
    ov_ecs::World play_world;
    ov_app::testing::draw_townsfolk_bodies(r, play_world, {0.42, 0.5, 0.62, 1.0});
  } else if (rain || mist || dusk) {
    using ov_app::testing::WeatherScene;
    ov_app::testing::draw_weather_scene(r, rain ? WeatherScene::Rain : mist ? WeatherScene::Mist : WeatherScene::Dusk);
  } else if (kit) {
    ov_app::testing::draw_kit_walls(r, true);
  } else if (effects) {
    ov_app::testing::draw_effects_scene(r, true);
  } else if (wakes) {
    ov_app::testing::draw_stream_wakes(r);
  } else if (water_noon) {
    ov_app::testing::draw_stream_water(r, true, ov_app::testing::stream_air_at(ov_app::testing::kStreamNoon));
  } else if (game_scene) {
    ov_app::testing::draw_stream_water(r, true);
  }
#else
  const bool game_scene = false;
#endif
  if (!game_scene && !ov_render::shots::draw_scene(r, scene)) {
    std::string names;
    for (std::string_view name : ov_render::shots::scene_names()) names += (names.empty() ? "" : ", ") + std::string(name);
#ifdef OV_WATER_SHOT
    names += ", water, water-noon, wakes, kit, effects, figures, viewmodel, viewmodel-swing, viewmodel-bow, "
             "viewmodel-staff, viewmodel-sheathed, viewmodel-climb, viewmodel-turn, animals, wild, carts, boats, market, "
             "people, weather, mist, dusk-weather, cliffs, ledges, town, dusk, portraits, creator-720, creator-480, "
             "sheet-figure, sheet-staff, meadow, horizon, townsfolk, townsfolk-bodies, figures-world, models-large, "
             "models-small, models-loot, models-props, wood, wood-meshes, room";
    for (const float t : ov_app::testing::kSampleSkyTimes) names += ", " + ov_app::testing::sample_sky_scene(t);
    for (const float t : ov_app::testing::kSampleSkyTimes) names += ", " + ov_app::testing::sample_world_scene(t);
#endif
    std::fprintf(stderr, "render_shots: no scene \"%s\" (scenes: %s)\n", scene, names.c_str());
    return 1;
  }
  if (ov_render::shots::shown_on_output(scene)) {
    const std::vector<std::uint8_t> shown = ov_render::shots::read_output_rgb(r);
    if (shown.empty() || !ov_tools::write_png(png_path, width, height, 3, shown)) {
      std::fprintf(stderr, "render_shots: cannot write %s\n", png_path);
      return 2;
    }
    return 0;
  }
  return scene_png(r, png_path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_shots <scene> <png>\n");
    return 2;
  }
  return run(argv[1], argv[2]);
}
