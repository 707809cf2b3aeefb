#include "ov_anim/testing/crowd_digest.hpp"

#include "ov_base/testing/source_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace ov_anim {
namespace {

TEST(CrowdDigest, TheScriptedCrowdMovesAsTheGoldenCopySays) {
  const auto golden_file = ov_base::testing::source_tree() / "src/ov_anim/testing/crowd_digests.txt";
  std::ifstream in(golden_file, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << golden_file;
  std::ostringstream golden;
  golden << in.rdbuf();
  const std::string text = testing::crowd_digests();
  // On a deliberate change to the step: build tools/pose_digest, write the copy anew with --crowd and review.
  if (text != golden.str()) {
    std::istringstream ours(text), theirs(golden.str());
    std::string a, b;
    while (std::getline(ours, a) && std::getline(theirs, b) && a == b) {
    }
    ADD_FAILURE() << "first difference: " << a << " against the golden " << b;
  }
  // A crowd that stood still would digest alike frame after frame.
  std::istringstream lines(text);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(lines, line)) seen.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_GT(seen.size(), 190u);
}

}  // namespace
}  // namespace ov_anim
