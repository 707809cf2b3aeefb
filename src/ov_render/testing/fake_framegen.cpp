/*
 * Each vendor call is logged as one line of text, then answered with the code that the script
 * holds for that kind of call. The methods share `code_of`, which counts calls by kind, so a call
 * is logged and counted even when it is scripted to fail.
 */
#include "ov_render/testing/fake_framegen.hpp"

#include <fmt/format.h>

namespace ov_render::testing {

// The first entry in list order that matches wins. With {"tags", 2, 5} the first call gives 0 and
// later ones 5; for a failure that ends, put the entry with the higher `from` first.
std::int32_t FakeFrameGeneration::code_of(const std::string& call) {
  const std::uint32_t n = ++counts_[call];
  for (const Failure& f : failures) {
    if (f.call == call && n >= f.from) return f.code;
  }
  return 0;
}

vendor::Resolved FakeFrameGeneration::resolve(std::string_view name) {
  calls.push_back(fmt::format("resolve {}", name));
  // Counted even for a name in `resolved`, whose own entry then overrides the code.
  const std::int32_t code = code_of("resolve");
  if (auto it = resolved.find(name); it != resolved.end()) return it->second;
  return {code, true};
}

std::int32_t FakeFrameGeneration::set_options(std::uint32_t viewport, const vendor::FramegenOptions& options) {
  calls.push_back(viewport == vendor::kFrameGenerationViewport
                      ? fmt::format("options {} {}", options.mode, options.frames_to_generate)
                      : fmt::format("options {} {} on viewport {}", options.mode, options.frames_to_generate, viewport));
  return code_of("options");
}

std::int32_t FakeFrameGeneration::new_frame_token(vendor::FrameToken& token, std::uint32_t frame_index) {
  calls.push_back(fmt::format("token {}", frame_index));
  // The token is set even when the code returned is a failure.
  token = &token_;
  return code_of("token");
}

std::int32_t FakeFrameGeneration::set_constants(const vendor::FramegenConstants& values, vendor::FrameToken,
                                                std::uint32_t) {
  calls.push_back(values.reset ? "constants reset" : "constants");
  constants.push_back(values);
  return code_of("constants");
}

std::int32_t FakeFrameGeneration::set_tags(vendor::FrameToken, std::uint32_t,
                                           std::span<const vendor::FramegenTag> given, VkCommandBuffer frame_commands) {
  calls.push_back(fmt::format("tags {}", given.size()));
  std::vector<vendor::FramegenTag>& kept = tags.emplace_back();
  std::vector<vendor::FramegenResource>& named = resources.emplace_back();
  for (const vendor::FramegenTag& t : given) {
    kept.push_back({t.buffer_type, t.lifecycle, t.extent, nullptr});
    // A tag without a texture gets an empty record, so `resources` keeps the same indices as
    // `tags`.
    named.push_back(t.resource != nullptr ? *t.resource : vendor::FramegenResource{});
  }
  commands.push_back(frame_commands);
  return code_of("tags");
}

std::int32_t FakeFrameGeneration::free_resources(std::uint32_t feature, std::uint32_t) {
  calls.push_back(fmt::format("free {}", feature));
  return code_of("free");
}

}  // namespace ov_render::testing
