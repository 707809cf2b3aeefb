/*
 * Checks the rewrite of uniform blocks into read-only storage blocks, first as text against
 * expected text, then by handing a rewritten shader to the compiler. The first test needs no
 * compiler, so a failure there lies in the text scan alone; the second shows that shaderc accepts
 * the result.
 */
#include "ov_gpu/internal/shader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov_gpu::internal {
namespace {

TEST(UniformBlocksAsStorage, EveryUniformBlockBecomesAReadOnlyStd140BufferAndNothingElseChanges) {
  struct Case {
    std::string_view glsl;
    std::string_view expected;
  };
  // A block that already names std140 or std430 gets no second layout word, and one without
  // qualifiers gets a whole layout of its own. The spacing around the replaced word stays, tabs
  // and newlines included. A lone "uniform" at the end of the text has nothing after it to make it
  // a block.
  const Case cases[] = {
      {"layout(set = 0, binding = 1) uniform Frame { vec4 a; } frame;",
       "layout(std140, set = 0, binding = 1) readonly buffer Frame { vec4 a; } frame;"},
      {"layout(std140, set = 2, binding = 0) uniform SkyBlock {\n  vec4 sun;\n};",
       "layout(std140, set = 2, binding = 0) readonly buffer SkyBlock {\n  vec4 sun;\n};"},
      {"layout (set=1,binding=3)\n  uniform\tPlace\n{ uint n; };",
       "layout (std140, set=1,binding=3)\n  readonly buffer\tPlace\n{ uint n; };"},
      {"layout(std430, set = 0, binding = 0) uniform Packed { float f[4]; };",
       "layout(std430, set = 0, binding = 0) readonly buffer Packed { float f[4]; };"},
      {"uniform Bare { float x; };", "layout(std140) readonly buffer Bare { float x; };"},
      // Samplers, textures and words that only hold "uniform" are no blocks.
      {"layout(set = 0, binding = 2) uniform sampler2D albedo;\nlayout(set = 0, binding = 3) uniform texture2D t;",
       "layout(set = 0, binding = 2) uniform sampler2D albedo;\nlayout(set = 0, binding = 3) uniform texture2D t;"},
      {"float uniformity = 1.0; // uniform blocks { below }\n/* uniform B { } */ uniform_x {",
       "float uniformity = 1.0; // uniform blocks { below }\n/* uniform B { } */ uniform_x {"},
      {"", ""},
      {"uniform", "uniform"},
      // Two blocks, text kept between and after them.
      {"#define N 4\nlayout(set = 0, binding = 0) uniform A { float a; };\nfloat f;\n"
       "layout(set = 0, binding = 1) uniform B { float b; } b[2];\nvoid main() {}",
       "#define N 4\nlayout(std140, set = 0, binding = 0) readonly buffer A { float a; };\nfloat f;\n"
       "layout(std140, set = 0, binding = 1) readonly buffer B { float b; } b[2];\nvoid main() {}"},
  };
  for (const Case& c : cases) EXPECT_EQ(uniform_blocks_as_storage(c.glsl), c.expected) << c.glsl;
}

TEST(UniformBlocksAsStorage, TheRewrittenTextCompiles) {
  // Params names no layout, so the rewrite must add std140; Out is already a buffer and must pass
  // through unchanged.
  constexpr std::string_view kShader = R"(
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform Params { uint count; vec4 values[4]; } params;
layout(std430, set = 0, binding = 1) buffer Out { float sum; };
void main() {
  float s = 0.0;
  for (uint i = 0u; i < params.count; ++i) s += params.values[i].x;
  sum = s;
}
)";
  // The version line and the stage macro come from compile_stage, so the text above has neither.
  const auto spirv = compile_stage(uniform_blocks_as_storage(kShader), ShaderStage::Compute);
  ASSERT_TRUE(spirv.has_value()) << spirv.error();
  EXPECT_FALSE(spirv->empty());
}

}  // namespace
}  // namespace ov_gpu::internal
