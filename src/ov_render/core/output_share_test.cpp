/*
 * One thread publishes 2000 configurations while another polls the counter, to show that
 * `publish_surface` never lets the count run ahead of the copy or shows a copy half written.
 */
#include "ov_render/core/output.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace ov_render {
namespace {

TEST(SurfaceShare, AReaderThatSeesANewGenerationFindsItsConfiguration) {
  SurfaceShare share;
  constexpr std::uint32_t kPublications = 2000;
  std::thread reader([&] {
    std::uint64_t seen = 0;
    while (seen < kPublications) {
      const std::uint64_t generation = share.generation.load();
      if (generation == seen) continue;
      std::lock_guard lock(share.mutex);
      // Publication n writes width n: a newer copy may already be there, never an older one.
      ASSERT_GE(share.configuration.width, generation);
      // The list length is tied to the width, 5 giving 2 formats, so a copy mixed from two
      // publications could fail here.
      ASSERT_EQ(share.configuration.view_formats.size(), share.configuration.width % 3);
      seen = generation;
    }
  });
  for (std::uint32_t n = 1; n <= kPublications; ++n) {
    ov_gpu::SurfaceConfiguration configuration;
    configuration.width = n;
    configuration.view_formats.assign(n % 3, ov_gpu::TextureFormat::Bgra8Unorm);
    publish_surface(share, configuration);
  }
  reader.join();
  EXPECT_EQ(share.generation.load(), kPublications);
}

}  // namespace
}  // namespace ov_render
