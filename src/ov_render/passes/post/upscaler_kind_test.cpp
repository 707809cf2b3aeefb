/*
 * Checks the name lookup, the shown names and the vendor indices of the upscaler kinds against
 * literal values.
 */
#include "ov_render/face/post/upscaler_kind.hpp"

#include "ov_render/passes/post/upscaler_config.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace ov_render::upscaler {
namespace {

TEST(UpscalerKinds, NamesParseExactlyAndShowAsThePlayerSeesThem) {
  struct Case {
    const char* text;
    std::optional<UpscalerKind> kind;
  };
  // The last four rows pin that matching is exact: another case, a leading space or an empty text
  // gives no kind.
  const Case cases[] = {{"ombrevel", UpscalerKind::Ombrevel}, {"dlss4", UpscalerKind::Dlss4},
                        {"dlss4.5", UpscalerKind::Dlss4_5},   {"xess", UpscalerKind::Xess},
                        {"Ombrevel", std::nullopt},           {"XeSS", std::nullopt},
                        {" xess", std::nullopt},              {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(mode_by_name(c.text), c.kind) << c.text;
  EXPECT_EQ(shown_name(UpscalerKind::Ombrevel), "Ombrevel");
  EXPECT_EQ(shown_name(UpscalerKind::Dlss4), "DLSS 4");
  EXPECT_EQ(shown_name(UpscalerKind::Dlss4_5), "DLSS 4.5");
  EXPECT_EQ(shown_name(UpscalerKind::Xess), "XeSS");
  // The vendor index leaves Ombrevel out, so it is one below the position in the name table: Xess
  // is 2 here and 3 there.
  EXPECT_EQ(kind_index(UpscalerKind::Dlss4), 0);
  EXPECT_EQ(kind_index(UpscalerKind::Dlss4_5), 1);
  EXPECT_EQ(kind_index(UpscalerKind::Xess), 2);
  // Ombrevel has no such index, and asking for one must end the process.
  EXPECT_DEATH(kind_index(UpscalerKind::Ombrevel), "no vendor kind index");
}

}  // namespace
}  // namespace ov_render::upscaler
