#include "ov_anim/testing/pose_digest.hpp"

#include "ov_base/testing/source_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ov_anim {
namespace {

TEST(PoseDigest, TheCataloguesPoseAsTheGoldenCopySays) {
  const auto golden_file = ov_base::testing::source_tree() / "src/ov_anim/testing/pose_digests.txt";
  std::ifstream in(golden_file, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << golden_file;
  std::ostringstream golden;
  golden << in.rdbuf();
  // On a deliberate change to a clip: build tools/pose_digest, write the copy anew and review what moved.
  EXPECT_EQ(testing::pose_digests(), golden.str());
}

TEST(PoseDigest, EachCatalogueHasItsSectionAndOneLinePerClip) {
  const std::string text = testing::pose_digests();
  // Sections in fill order with their clip counts, twins included where they are made: the builder's ten in
  // the humanoid section, "sitIdle~" in the work section, "stagger~" in the fight section.
  const std::vector<std::pair<std::string, int>> sections = {{"[humanoid]", 29}, {"[work]", 28},  {"[life]", 9},
                                                             {"[trade]", 22},    {"[people]", 32}, {"[fight]", 54},
                                                             {"[ground]", 16}};
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  int total = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    EXPECT_EQ(line, sections[s].first);
    int clips = 0;
    while (std::getline(lines, line) && line.rfind('[', 0) != 0) {
      EXPECT_EQ(line.rfind("clip ", 0), 0u) << line;
      ++clips;
    }
    EXPECT_EQ(clips, sections[s].second) << sections[s].first;
    total += clips;
  }
  EXPECT_EQ(total, 190);
  EXPECT_EQ(line, "[set] clips 190 activities 118 layers 13 names gesture react carry talk rain flee");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "[knight]");
  for (const char* clip : {"clip knightVault ", "clip knightMantle ", "clip knightLadder ", "clip knightFace "}) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(clip, 0), 0u) << line;
  }
  int frames = 0;
  while (std::getline(lines, line) && line.rfind("frame ", 0) == 0) ++frames;
  EXPECT_GT(frames, 400);
  EXPECT_EQ(line, "[rowing]");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("clip row 78 ", 0), 0u) << line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "oars 0.0 0.78000 0.36000 0.00000");
  int oars = 1;
  while (std::getline(lines, line) && line.rfind("oars ", 0) == 0) ++oars;
  EXPECT_EQ(oars, 27);
  // The procedural animals follow: eleven phases of the ride, seventeen beast kinds, the deer.
  const std::vector<std::pair<std::string, int>> animals = {{"[horse]", 11}, {"[beasts]", 17}, {"[deer]", 1}};
  for (const auto& [name, count] : animals) {
    if (name != "[horse]") {  // the rowing's last read is the horse's
      ASSERT_TRUE(std::getline(lines, line));
    }
    EXPECT_EQ(line, name);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(std::getline(lines, line)) << name;
      EXPECT_NE(line.rfind(name.substr(1, 4), 0), std::string::npos) << line;
    }
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
  EXPECT_NE(text.find("clip walk 30 "), std::string::npos);
  EXPECT_NE(text.find("clip flinch 61 "), std::string::npos);
  EXPECT_NE(text.find("clip kick 25 "), std::string::npos);
  EXPECT_NE(text.find("clip keepMill 174 "), std::string::npos);
  EXPECT_NE(text.find("clip rainHunch 66 "), std::string::npos);
  EXPECT_NE(text.find("clip personVault 34 "), std::string::npos);
  EXPECT_NE(text.find("clip personMantle 34 "), std::string::npos);
}

}  // namespace
}  // namespace ov_anim
