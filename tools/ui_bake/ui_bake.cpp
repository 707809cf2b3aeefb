// ui_bake: bakes the overlay's pictures and writes the glyph lines of atlas.txt.
// - ui/atlas.png (2048 x 576, white, coverage or distance in alpha): the two interface fonts rendered at 40
//   pixels with FreeType's distance-field renderer (spread 6), packed bottom-left around the sprite rows; the 39
//   sprites as Symbola glyphs in 60-pixel cells with 6 pixels of padding at the atlas text's rects (a row at
//   y 0 from x 3 in steps of 61, then six at y 61 from x 0); the 9 panels drawn by rule at their rects.
// - ui/items.png (1024 x 1024): the 66 item icons as Symbola glyphs in the items' colours, 64-pixel cells
//   eight to a row in the item table's order.
// Each glyph line reads
//   g FONT CODE X Y W H OFFSET_X OFFSET_Y ADVANCE
// with the offset from the pen on the baseline to the rect's top left (negative y above) and the advance in
// pixels at 40.
//
//   ui_bake REGULAR.otf BOLD.otf SYMBOLA.ttf OUT_ATLAS.png OUT_ITEMS.png OUT_GLYPHS.txt
#include "support/png_file.hpp"

#include "ov_base/float_text.hpp"
#include "ov_rules/items.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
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
    {0x2032, 0x2033}, {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2190, 0x2193}, {0x2212, 0x2212}, {0x22EF, 0x22EF},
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
    // The highest column under each window of cw columns, by a sliding-window maximum: linear per glyph.
    std::uint32_t best_y = kHeight, best_x = 0;
    std::deque<std::uint32_t> window;  // columns whose tops fall from front to back
    for (std::uint32_t i = 0; i < kWidth; ++i) {
      while (!window.empty() && top[window.back()] <= top[i]) window.pop_back();
      window.push_back(i);
      if (i + 1 < cw) continue;
      const std::uint32_t x = i + 1 - cw;
      while (window.front() < x) window.pop_front();
      if (top[window.front()] < best_y) {
        best_y = top[window.front()];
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

// The Symbola glyph of each sprite, in sprite id order (sword .. mic), and where the atlas text puts it.
constexpr char32_t kSpriteGlyphs[39] = {
    0x1F5E1, 0x1F3F9, 0x1F525, 0x2744,  0x26A1,  0x271A,  0x1F32C, 0x1F33F, 0x1F6E1, 0x2B06,
    0x21BB,  0x23F8,  0x1F4AC, 0x1F392, 0x1F5FA, 0x1F4DC, 0x2726,  0x2694,  0x2734,  0x2B07,
    0x1F40E, 0x1F441, 0x263A,  0x270B,  0x25B2,  0x25BC,  0x25C0,  0x25B6,  0x2714,  0x2716,
    0x1F512, 0x25CF,  0x1F4CD, 0x25E1,  0x25E2,  0x271C,  0x2630,  0x29C9,  0x1F3A4,
};
// The second sprite row's order: eye_shut, pad_trigger, pad_dpad, pad_start, mic, pad_view.
constexpr int kSecondRow[6] = {33, 34, 35, 36, 38, 37};

// The Symbola glyph of each item icon, in item kind order.
constexpr char32_t kItemGlyphs[66] = {
    0x1F4B0, 0x2697,  0x2697,  0x1F375, 0x1F357, 0x1F356, 0x1F5E1, 0x1F6E1, 0x1F3F9, 0x1F52E, 0x1F455,
    0x1F5E1, 0x1F5E1, 0x1F5E1, 0x1F6E1, 0x1F6E1, 0x1F6E1, 0x1F3F9, 0x1F3F9, 0x1F3F9, 0x1F52E, 0x1F52E,
    0x1F52E, 0x1F455, 0x1F455, 0x1F455, 0x1F48D, 0x1F4FF, 0x1F525, 0x2744,  0x1F43E, 0x1F45F, 0x1F344,
    0x1F344, 0x1F344, 0x1F35E, 0x1F9C0, 0x1F37A, 0x1F372, 0x1F34E, 0x1F41F, 0x1F33F, 0x1F458, 0x1F411,
    0x1F3FA, 0x1F6E0, 0x1F402, 0x2B22,  0x1F56F, 0x1F33E, 0x1F4C4, 0x1F4C4, 0x1F4C4, 0x1F4C4, 0x1F4C4,
    0x1F4C4, 0x1F4D5, 0x1F4D7, 0x1F4D8, 0x1F4D9, 0x1F4DC, 0x1F3EE, 0x1F45D, 0x2709,  0x1F392, 0x1F392,
};

// The panels' rects and borders, as the atlas text lists them.
struct PanelRect {
  std::uint32_t x, y, w, h, left, top, right, bottom;
};
constexpr PanelRect kPanels[9] = {
    {201, 548, 10, 10, 4, 4, 4, 4}, {212, 548, 10, 10, 4, 4, 4, 4}, {175, 548, 12, 12, 5, 5, 5, 5},
    {188, 548, 12, 12, 5, 5, 5, 5}, {223, 548, 10, 10, 4, 4, 4, 4}, {256, 548, 6, 6, 2, 2, 2, 2},
    {234, 548, 10, 10, 4, 4, 4, 4}, {245, 548, 10, 10, 4, 4, 4, 4}, {263, 548, 3, 5, 1, 1, 1, 3},
};

int fail(const std::string& what);

// Renders `code` of `face` as coverage, scaled to fit a `box`-pixel square, centred in the `cell`-pixel square
// at (x, y) of an RGBA picture `width` wide, in colour `rgb`.
bool stamp(FT_Face face, char32_t code, std::uint32_t box, std::uint32_t cell, std::uint32_t x, std::uint32_t y,
           std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t rgb) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  FT_UInt size = box;
  for (int attempt = 0; attempt < 4; ++attempt) {
    FT_Set_Pixel_Sizes(face, 0, size);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const std::uint32_t big = std::max(bm.width, bm.rows);
    if (big <= box) break;
    size = std::max<FT_UInt>(size * box / big, 1);
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  const std::uint32_t w = std::min(bm.width, cell), h = std::min(bm.rows, cell);
  const std::uint32_t ox = x + (cell - w) / 2, oy = y + (cell - h) / 2;
  for (std::uint32_t r = 0; r < h; ++r) {
    for (std::uint32_t c = 0; c < w; ++c) {
      std::uint8_t* p = &pixels[((oy + r) * width + ox + c) * 4];
      p[0] = static_cast<std::uint8_t>(rgb >> 16);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb);
      p[3] = bm.buffer[r * bm.pitch + c];
    }
  }
  return true;
}

// A panel by rule: its border opaque, its inside at half opacity, so the nine slices read as a frame.
void draw_panel(const PanelRect& p, std::vector<std::uint8_t>& pixels) {
  for (std::uint32_t r = 0; r < p.h; ++r) {
    for (std::uint32_t c = 0; c < p.w; ++c) {
      const bool border = c < p.left || r < p.top || c >= p.w - p.right || r >= p.h - p.bottom;
      pixels[((p.y + r) * kWidth + p.x + c) * 4 + 3] = border ? 255 : 128;
    }
  }
}

int fail(const std::string& what) {
  std::fprintf(stderr, "ui_bake: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return fail("usage: ui_bake REGULAR BOLD SYMBOLA OUT_ATLAS.png OUT_ITEMS.png OUT_GLYPHS.txt");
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
  if (glyphs.size() != 690) return fail("expected 690 glyphs, made " + std::to_string(glyphs.size()));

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
  FT_Face symbols = nullptr;
  if (FT_New_Face(ft.library, argv[3], 0, &symbols) != 0) return fail(std::string("no face in ") + argv[3]);
  ft.faces.push_back(symbols);
  for (int i = 0; i < 39; ++i) {
    std::uint32_t x = 3 + 61 * static_cast<std::uint32_t>(i), y = 0;
    if (i >= 33) {
      const auto at = static_cast<std::uint32_t>(std::find(kSecondRow, kSecondRow + 6, i) - kSecondRow);
      x = 61 * at;
      y = 61;
    }
    if (!stamp(symbols, kSpriteGlyphs[i], 48, 60, x, y, pixels, kWidth, 0xFFFFFF)) {
      return fail("Symbola lacks sprite " + std::to_string(i));
    }
  }
  for (const PanelRect& p : kPanels) draw_panel(p, pixels);
  std::vector<std::uint8_t> items(std::size_t{1024} * 1024 * 4, 0);
  const auto table = ov_rules::items::item_table();
  for (std::uint32_t k = 0; k < 66; ++k) {
    if (!stamp(symbols, kItemGlyphs[k], 52, 64, 64 * (k % 8), 64 * (k / 8), items, 1024, table[k].colour)) {
      return fail("Symbola lacks item icon " + std::to_string(k));
    }
  }
  if (!ov_tools::write_png(argv[5], 1024, 1024, 4, items)) return fail(std::string("cannot write ") + argv[5]);

  std::string lines;
  for (const Baked& b : glyphs) {
    lines += "g " + std::to_string(b.font) + " " + std::to_string(static_cast<std::uint32_t>(b.code)) + " " +
             std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.w) + " " +
             std::to_string(b.h) + " " + std::to_string(b.ox) + " " + std::to_string(b.oy) + " " +
             ov_base::format_f32(b.advance) + "\n";
  }
  if (!ov_tools::write_png(argv[4], kWidth, kHeight, 4, pixels)) return fail(std::string("cannot write ") + argv[4]);
  std::ofstream out(argv[6], std::ios::binary);
  out << lines;
  if (!out) return fail(std::string("cannot write ") + argv[6]);
  return 0;
}
