#include "ov_anim/testing/pose_digest.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
  // Sections in fill order with their clip counts (the work catalogue's twin "sitIdle~" included).
  const std::vector<std::pair<std::string, int>> sections = {
      {"[humanoid]", 19}, {"[work]", 28}, {"[life]", 9}, {"[trade]", 22}, {"[people]", 32}, {"[ground]", 16}};
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    EXPECT_EQ(line, sections[s].first);
    int clips = 0;
    while (std::getline(lines, line) && line.rfind('[', 0) != 0) {
      EXPECT_EQ(line.rfind("clip ", 0), 0u) << line;
      ++clips;
    }
    EXPECT_EQ(clips, sections[s].second) << sections[s].first;
  }
  EXPECT_TRUE(lines.eof());
  EXPECT_NE(text.find("clip walk 30 "), std::string::npos);
  EXPECT_NE(text.find("clip flinch 61 "), std::string::npos);
  EXPECT_NE(text.find("clip kick 25 "), std::string::npos);
  EXPECT_NE(text.find("clip keepMill 174 "), std::string::npos);
  EXPECT_NE(text.find("clip rainHunch 66 "), std::string::npos);
}

}  // namespace
}  // namespace ov_anim
