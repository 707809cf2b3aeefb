/*
 * Builds a small binary scene in memory and saves it under a given folder. The integer writers
 * append to one byte vector, low byte first, and the point, thousandths and group helpers are
 * built on them. Nothing is padded or back-patched, so the order of the calls is the file's
 * layout. The bytes are the same on every call, which lets the test compare the written file with
 * a fresh build.
 */
#include "ov_app/sample/sample_menu_scene.hpp"

#include "ov_assets/menu_scene.hpp"
#include "ov_base/fatal.hpp"

#include <array>
#include <cmath>
#include <fstream>

namespace ov_app::sample {
namespace {

// One placement as the file holds it: metres and radians here, centimetres and 0.0001 radians there.
struct Placed {
  float x, y, z;
  float yaw;
  float scale;
  std::array<float, 3> tint;
  std::uint16_t variant;
};

void u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  u16(out, v & 0xFFFF);
  u16(out, v >> 16);
}
// Rounds to the nearest whole unit and stores two's complement: -2.2 m reaches here as -220 and is
// written as the bytes 24 FF.
void i16(std::vector<std::uint8_t>& out, float v) {
  u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
}
void point(std::vector<std::uint8_t>& out, float x, float y, float z) {
  i16(out, 100.0f * x);
  i16(out, 100.0f * y);
  i16(out, 100.0f * z);
}
// For values that are not negative: 0.95 becomes 950, and 65.535 is the largest that fits in the
// 16 bits.
void thousandths(std::vector<std::uint8_t>& out, float v) {
  u16(out, static_cast<std::uint32_t>(std::lround(1000.0f * v)));
}

// The count comes from the list itself, so adding a placement needs no other change here. Each
// placement takes 22 bytes (2 + 6 + 2 + 6 + 6), and an empty list writes just a zero count.
void group(std::vector<std::uint8_t>& out, std::initializer_list<Placed> placed) {
  u32(out, static_cast<std::uint32_t>(placed.size()));
  for (const Placed& p : placed) {
    u16(out, p.variant);
    point(out, p.x, p.y, p.z);
    i16(out, 10000.0f * p.yaw);
    // The record has three scale values where `Placed` has one, so the same number fills all
    // three.
    for (int k = 0; k < 3; ++k) thousandths(out, p.scale);
    for (const float t : p.tint) thousandths(out, t);
  }
}

constexpr std::array<float, 3> kPlain{1.0f, 1.0f, 1.0f};

}  // namespace

std::vector<std::uint8_t> sample_menu_scene() {
  std::vector<std::uint8_t> out{'O', 'V', 'M', 'S'};
  u16(out, 1);
  point(out, 0.0f, 1.7f, 6.0f);  // the camera, looking along −z
  // This count is written by hand and must equal the number of light points that follow, or the
  // reader would take the groups from the wrong offset.
  u16(out, 2);                   // the fire by the logs and a lantern among the far stones
  point(out, 1.0f, 0.2f, -2.2f);
  point(out, -4.5f, 0.6f, -8.0f);
  // Groups carry no name: the test pairs them by position with `kModelNames`, so their order
  // matters, and each variant must be below its model's variant count.
  group(out, {{-2.5f, 0.0f, -2.0f, 0.4f, 1.0f, kPlain, 0},
              {3.2f, 0.0f, -4.2f, 1.9f, 1.0f, kPlain, 2},
              {-5.2f, 0.0f, -7.5f, 2.8f, 1.2f, {0.9f, 0.9f, 0.95f}, 1},
              {0.2f, 0.0f, -1.2f, 0.0f, 0.6f, kPlain, 0}});
  group(out, {{-6.5f, 0.0f, -12.0f, 0.0f, 1.0f, kPlain, 0},
              {5.5f, 0.0f, -10.5f, 1.0f, 0.9f, {0.95f, 1.0f, 0.9f}, 0},
              {-1.0f, 0.0f, -19.0f, 2.0f, 1.2f, kPlain, 0},
              {10.0f, 0.0f, -17.0f, 3.0f, 1.1f, kPlain, 0},
              {-12.0f, 0.0f, -8.0f, 4.0f, 1.0f, {0.9f, 1.0f, 0.9f}, 0}});
  group(out, {{1.8f, 0.0f, -3.0f, 0.6f, 1.0f, kPlain, 0}});
  group(out, {{-1.6f, 0.0f, -0.8f, 0.0f, 1.0f, kPlain, 0},
              {2.8f, 0.0f, -2.0f, 1.0f, 1.0f, kPlain, 1},
              {-3.9f, 0.0f, -4.6f, 2.0f, 1.0f, kPlain, 2},
              {4.4f, 0.0f, -6.3f, 3.0f, 1.2f, kPlain, 0}});
  return out;
}

void write_sample_menu_scene(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / ov_assets::menu_scene::kScenePath;
  // An output stream creates a file but not its missing parent folders.
  std::filesystem::create_directories(path.parent_path());
  const std::vector<std::uint8_t> bytes = sample_menu_scene();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so it is caught here too.
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

}  // namespace ov_app::sample
