// ui_bake: renders the two interface fonts as distance fields into ui/atlas.png and writes their glyph lines
// for atlas.txt. Each face is rendered at 40 pixels with FreeType's distance-field renderer (spread 6), the
// glyphs are packed on shelves below the two sprite rows, and each glyph line reads
//   g FONT CODE X Y W H OFFSET_X OFFSET_Y ADVANCE
// with the offset from the pen on the baseline to the rect's top left (negative y above) and the advance in
// pixels at 40. The field lives in the alpha channel; colour is white.
//
//   ui_bake REGULAR.otf BOLD.otf OUT_ATLAS.png OUT_GLYPHS.txt
#include "support/png_file.hpp"

#include "ov_base/float_text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 2048;
constexpr std::uint32_t kHeight = 576;
constexpr int kPixelSize = 40;
constexpr int kSpread = 6;

constexpr std::uint32_t kGlyphBottom = 547;  // above the panels at y 548

// The code points both fonts carry, as inclusive ranges.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7E},     {0xA0, 0x148},    {0x14A, 0x17F},   {0x1E2, 0x1E3},   {0x1FC, 0x1FF},
    {0x2013, 0x2014}, {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026},
    {0x2032, 0x2033}, {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2190, 0x2193}, {0x2212, 0x2212},
};

// Bottom-left skyline packing over the atlas: `top[x]` is the first free row of column x. The sprite rows
// are taken before any glyph, and nothing may reach the panels' row.
struct Packer {
  std::vector<std::uint32_t> top;
  Packer() : top(kWidth, 0) {
    for (std::uint32_t x = 0; x < 2016; ++x) top[x] = 61;   // the first sprite row ends at x 2015, y 60
    for (std::uint32_t x = 0; x < 366; ++x) top[x] = 122;   // the second row: six sprites from x 0
  }
  // The top left of a w x h rect (one pixel of gap kept right and below), or false when it does not fit.
  bool place(std::uint32_t w, std::uint32_t h, std::uint32_t& ox, std::uint32_t& oy) {
    const std::uint32_t cw = std::min(w + 1, kWidth), ch = h + 1;
    std::uint32_t best_y = kHeight, best_x = 0;
    for (std::uint32_t x = 0; x + cw <= kWidth; ++x) {
      std::uint32_t y = 0;
      for (std::uint32_t i = x; i < x + cw && y < best_y; ++i) y = std::max(y, top[i]);
      if (y < best_y) {
        best_y = y;
        best_x = x;
      }
    }
    if (best_y + h > kGlyphBottom) return false;
    for (std::uint32_t i = best_x; i < best_x + cw; ++i) top[i] = best_y + ch;
    ox = best_x;
    oy = best_y;
    return true;
  }
};

struct Baked {
  int font = 0;
  char32_t code = 0;
  std::uint32_t w = 0, h = 0, x = 0, y = 0;
  int ox = 0, oy = 0;
  float advance = 0;
  std::vector<std::uint8_t> field;  // w x h distances, 128 on the outline
};

// FreeType's library and faces, released on every way out.
struct FreeType {
  FT_Library library = nullptr;
  std::vector<FT_Face> faces;
  ~FreeType() {
    for (FT_Face f : faces) FT_Done_Face(f);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

int fail(const std::string& what) {
  std::fprintf(stderr, "ui_bake: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return fail("usage: ui_bake REGULAR BOLD OUT_ATLAS.png OUT_GLYPHS.txt");
  FreeType ft;
  if (FT_Init_FreeType(&ft.library) != 0) return fail("FreeType does not start");
  FT_Int spread = kSpread;
  FT_Property_Set(ft.library, "sdf", "spread", &spread);

  std::vector<Baked> glyphs;
  for (int font = 0; font < 2; ++font) {
    FT_Face face = nullptr;
    if (FT_New_Face(ft.library, argv[1 + font], 0, &face) != 0) return fail(std::string("no face in ") + argv[1 + font]);
    ft.faces.push_back(face);
    FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    for (const auto& [first, last] : kRanges) {
      for (char32_t c = first; c <= last; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0) return fail("font " + std::to_string(font) + " lacks U+" + std::to_string(c));
        Baked b;
        b.font = font;
        b.code = c;
        // The advance at 40 pixels straight from the design units, so it does not carry FreeType's 16.16
        // rounding: 250 units of a 1000-unit em are 10 pixels.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return fail("a glyph does not load");
        b.advance = static_cast<float>(face->glyph->advance.x) * static_cast<float>(kPixelSize) /
                    static_cast<float>(face->units_per_EM);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return fail("a glyph does not load");
        if (face->glyph->outline.n_points > 0) {
          if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) != 0) return fail("a glyph does not render");
          const FT_Bitmap& bm = face->glyph->bitmap;
          b.w = bm.width;
          b.h = bm.rows;
          b.field.resize(std::size_t{b.w} * b.h);
          for (std::uint32_t r = 0; r < b.h; ++r) {
            for (std::uint32_t col = 0; col < b.w; ++col) b.field[r * b.w + col] = bm.buffer[r * bm.pitch + col];
          }
          b.ox = face->glyph->bitmap_left;
          b.oy = -face->glyph->bitmap_top;
        }
        glyphs.push_back(std::move(b));
      }
    }
  }
  if (glyphs.size() != 688) return fail("expected 688 glyphs, made " + std::to_string(glyphs.size()));

  // Tallest first packs the skyline tightest; equal heights keep the file order.
  std::vector<std::size_t> order(glyphs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return glyphs[a].h > glyphs[b].h; });
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4, 0);
  for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  Packer packer;
  for (const std::size_t i : order) {
    Baked& b = glyphs[i];
    if (b.w == 0) continue;
    if (!packer.place(b.w, b.h, b.x, b.y)) return fail("the glyphs do not fit the atlas");
    for (std::uint32_t r = 0; r < b.h; ++r) {
      for (std::uint32_t col = 0; col < b.w; ++col) {
        pixels[((b.y + r) * kWidth + b.x + col) * 4 + 3] = b.field[r * b.w + col];
      }
    }
  }
  std::string lines;
  for (const Baked& b : glyphs) {
    lines += "g " + std::to_string(b.font) + " " + std::to_string(static_cast<std::uint32_t>(b.code)) + " " +
             std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.w) + " " +
             std::to_string(b.h) + " " + std::to_string(b.ox) + " " + std::to_string(b.oy) + " " +
             ov_base::format_f32(b.advance) + "\n";
  }
  if (!ov_tools::write_png(argv[3], kWidth, kHeight, 4, pixels)) return fail(std::string("cannot write ") + argv[3]);
  std::ofstream out(argv[4], std::ios::binary);
  out << lines;
  if (!out) return fail(std::string("cannot write ") + argv[4]);
  return 0;
}
