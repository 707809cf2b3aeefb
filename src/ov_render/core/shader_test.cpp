#include "ov_render/core/shader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_render {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ComposeShader, PutsThePreludeThenEachSnippetWithNothingBetween) {
  const std::string composed = compose_shader({"float a;\n", "", "float b;\n"});
  const std::string prelude = std::string(view_text()) + std::string(indoor_text()) + std::string(lighting_text());
  EXPECT_EQ(composed, prelude + "float a;\nfloat b;\n");
}

TEST(ComposeShader, AllocatesTheExactLengthOnce) {
  const std::vector<std::string_view> snippets = {"void main() {}\n", std::string_view("x", 1)};
  const std::string composed = compose_shader(snippets);
  EXPECT_EQ(composed.capacity(), composed.size());
}

TEST(ComposeShader, TheViewTextOpensWithItsExtensionThenTheBlockAndNeedsNoVersionLine) {
  // The GPU layer puts "#version 460" first; a second version line would fail every composed shader, and an
  // extension line must come before any declaration.
  EXPECT_THAT(std::string(view_text()),
              StartsWith("#extension GL_EXT_samplerless_texture_functions : require\nstruct View {"));
  EXPECT_THAT(compose_shader({"x"}), ::testing::Not(HasSubstr("#version")));
}

TEST(ComposeShaderDeathTest, AnEmptyListOfPiecesStopsTheProgram) {
  EXPECT_DEATH(compose_shader(std::span<const std::string_view>{}), "compose_shader: no snippets to compose");
}

}  // namespace
}  // namespace ov_render
