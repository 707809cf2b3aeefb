#include "ov_anim/testing/pose_digest.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace ov_anim {
namespace {

TEST(PoseDigest, TheCataloguesPoseAsTheGoldenCopySays) {
  std::ifstream in(OV_ANIM_POSE_DIGESTS, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << OV_ANIM_POSE_DIGESTS;
  std::ostringstream golden;
  golden << in.rdbuf();
  // On a deliberate change to a clip: build tools/pose_digest, write the copy anew and review what moved.
  EXPECT_EQ(testing::pose_digests(), golden.str());
}

TEST(PoseDigest, EachCatalogueHasItsSectionAndOneLinePerClip) {
  const std::string text = testing::pose_digests();
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[humanoid]");
  int clips = 0;
  while (std::getline(lines, line) && line != "[work]") ++clips;
  EXPECT_EQ(clips, 19);
  EXPECT_EQ(line, "[work]");
  clips = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind("clip ", 0), 0u) << line;
    ++clips;
  }
  EXPECT_EQ(clips, 28);
  EXPECT_NE(text.find("clip walk 30 "), std::string::npos);
  EXPECT_NE(text.find("clip flinch 61 "), std::string::npos);
}

}  // namespace
}  // namespace ov_anim
