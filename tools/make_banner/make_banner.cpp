// make_banner: draws the first-run window's banner, 2048 x 576 8-bit RGBA, and writes it as a PNG and as
// the C++ text the program embeds (src/ov_app/shell/banner_png.inc). After a change here:
//
//   build/release/tools/make_banner/make_banner /tmp/banner.png src/ov_app/shell/banner_png.inc
//
// The picture: a night sky from the window's backdrop colour (5, 6, 10) at the top down to a deep blue at
// the horizon, a low ember glow along the horizon, a far ridge of hills as a dark silhouette, and the land
// darkening back to the backdrop at the bottom edge, so the banner fades into the window around it. Every
// value is computed in double precision and rounded once; the same program writes the same bytes anywhere.
#include "ov_base/math.hpp"
#include "support/png_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 2048;
constexpr std::uint32_t kHeight = 576;
constexpr double kHorizon = 396.0;  // the horizon's row

using Colour = std::array<double, 3>;
constexpr Colour kBackdrop{5, 6, 10};
constexpr Colour kHorizonSky{30, 34, 62};
constexpr Colour kEmber{150, 86, 44};
constexpr Colour kRidge{12, 13, 20};
constexpr Colour kLand{9, 10, 16};

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

Colour mix(const Colour& a, const Colour& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

constexpr double kTau = 6.283185307179586;

// ov_base's functions give the same bits on every CPU, so the bytes do not depend on the machine.
double gauss(double d, double width) { return ov_base::exp(-(d / width) * (d / width)); }

// The ridge's top row at column x: a few long, low waves over a broad hill right of the middle.
double ridge_top(double x) {
  const double u = x / kWidth;
  const double waves = 7.0 * ov_base::sin(u * kTau * 1.3 + 0.4) + 4.0 * ov_base::sin(u * kTau * 3.1 + 1.7) +
                       2.0 * ov_base::sin(u * kTau * 7.3 + 0.9);
  const double hill = 26.0 * gauss(u - 0.7, 0.16) + 12.0 * gauss(u - 0.22, 0.1);
  return kHorizon - 4.0 - waves - hill;
}

// Sky, then the glow: strongest just above the hills where the sun went down, fading upwards and towards
// the sides. The ridge's edge is smoothed over one pixel; below it the land darkens to the backdrop.
std::vector<std::uint8_t> draw() {
  std::vector<double> top(kWidth);
  std::vector<double> across(kWidth);
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    top[x] = ridge_top(x + 0.5);
    across[x] = 0.5 + 0.5 * gauss((x + 0.5) / kWidth - 0.45, 0.28);
  }
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    const double y = row + 0.5;
    const Colour sky = mix(kBackdrop, kHorizonSky, ov_base::pow(smoothstep(0.0, kHorizon, y), 1.6));
    const double glow = 0.62 * gauss(kHorizon - 8.0 - y, 52.0);
    const Colour ground = y < kHorizon + 6.0 ? kRidge : mix(kLand, kBackdrop, smoothstep(kHorizon + 6.0, kHeight, y));
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double cover = std::clamp(y - top[x] + 0.5, 0.0, 1.0);
      const Colour c = mix(mix(sky, kEmber, glow * across[x]), ground, cover);
      for (const double v : c) rgba.push_back(static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)));
      rgba.push_back(255);
    }
  }
  return rgba;
}

// The bytes as adjacent string literals, printable ASCII as itself and the rest as three-digit octal
// escapes (so no escape runs into the digit after it): about a third of the size of a list of numbers.
std::string as_literals(const std::vector<std::uint8_t>& bytes) {
  std::string text = "// Written by tools/make_banner: the first-run window's banner, " + std::to_string(bytes.size()) +
                     " bytes of PNG.\n";
  std::string line;
  for (const std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
      line += static_cast<char>(b);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      line += escape;
    }
    if (line.size() >= 110) {
      text += "\"" + line + "\"\n";
      line.clear();
    }
  }
  if (!line.empty()) text += "\"" + line + "\"\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_banner <png> [inc]\n");
    return 2;
  }
  const std::vector<std::uint8_t> rgba = draw();
  const std::vector<std::uint8_t> png = ov_tools::encode_png(kWidth, kHeight, 4, rgba);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (png.empty() || !file.flush()) {
    std::fprintf(stderr, "make_banner: cannot write %s\n", argv[1]);
    return 2;
  }
  if (argc == 3) {
    std::ofstream inc(argv[2], std::ios::binary | std::ios::trunc);
    inc << as_literals(png);
    if (!inc.flush()) {
      std::fprintf(stderr, "make_banner: cannot write %s\n", argv[2]);
      return 2;
    }
  }
  std::printf("%zu bytes of PNG\n", png.size());
  return 0;
}
