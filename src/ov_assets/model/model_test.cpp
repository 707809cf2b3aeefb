/*
 * Writes small glTF files in memory with GlbWriter, hands their bytes to load_model and compares
 * the result with values worked out by hand. Files that must load go through load_ok, which yields
 * the Model to inspect; files that must fail go through load_error, which yields the text.
 * GlbWriter's add functions return glTF indices for later calls, so the order of calls sets the
 * numbers written as literals in children lists, scenes and expected messages. Two ordering rules
 * run through the expectations: the walk takes the last root or child first, while the loaded
 * meshes are ordered by node number.
 */
#include "ov_assets/model/model.hpp"

#include "ov_assets/sample/glb_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_assets::model {
namespace {

using nlohmann::json;
using sample::GlbWriter;
using sample::PrimitiveSpec;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One triangle's positions: (0, 0, 0), (1, 0, 0), (0, 1, 0).
std::uint64_t triangle(GlbWriter& w) { return w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0}); }

// Each call writes its own positions, so two meshes made here share no accessor. In a new writer
// the result is mesh 0 with its positions in accessor 0, numbers that some tests write out.
std::uint64_t triangle_mesh(GlbWriter& w, std::optional<std::string> name = {}) {
  return w.add_mesh({{{{"POSITION", triangle(w)}}}}, std::move(name));
}

// Uses EXPECT because gtest's ASSERT macros can't stand in a function that returns a value. After
// a failed load the caller gets an empty Model, so a test that asserts the mesh count first stops
// before it indexes. The error text is read when the check fails, the one case in which there is
// an error.
Model load_ok(const GlbWriter& w) {
  auto model = load_model(w.glb());
  EXPECT_TRUE(model.has_value()) << model.error();
  return model ? *std::move(model) : Model{};
}

// A file that loads against expectation gives "(loaded)", so the comparison fails with a readable
// text instead of asking a loaded model for its error.
std::string load_error(const GlbWriter& w) {
  const auto model = load_model(w.glb());
  return model ? std::string("(loaded)") : model.error();
}

std::vector<std::string> mesh_names(const Model& m) {
  std::vector<std::string> names;
  for (const ModelMesh& mesh : m.meshes) names.push_back(mesh.name);
  return names;
}

// Allows 1e-5 per component for float rounding in matrix products. The component number in the
// message tells which axis is off.
void expect_near(const Vec3& got, const Vec3& want, std::string_view what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << " [" << k << "]";
}

TEST(LoadModel, RefusesBrokenModelsWithTheirTexts) {
  struct Case {
    std::string_view name;
    GlbWriter writer;
    std::string_view error;
  };
  std::vector<Case> cases;
  // Gives each builder a new writer, so node, mesh and accessor numbers start from 0 in each case.
  // The views kept in Case point at string literals, which outlive the vector.
  const auto add = [&](std::string_view name, std::string_view error, auto build) {
    GlbWriter w;
    build(w);
    cases.push_back({name, std::move(w), error});
  };
  add("image without a view", "image 0: not embedded",
      [](GlbWriter& w) { w.json()["images"] = json::array({json::object()}); });
  add("image past the BIN chunk", "buffer view 0 runs past the BIN chunk", [](GlbWriter& w) {
    // The view claims 4 bytes, but no data was added, so the file has no BIN chunk at all.
    w.json()["bufferViews"] = {{{"byteLength", 4}}};
    w.json()["images"] = {{{"bufferView", 0}}};
  });
  add("root past the nodes", "no node 3", [](GlbWriter& w) { w.add_scene({3}); });
  add("child past the nodes", "no node 1", [](GlbWriter& w) { w.add_scene({w.add_node({{"children", {1}}})}); });
  // The last root is walked first, its subtree whole before the root listed before it.
  add("last root's subtree first", "no node 9", [](GlbWriter& w) {
    w.add_node({{"children", {9}}});
    w.add_node(json::object());
    w.add_node(json::object());
    w.add_scene({5, 0});
  });
  // The node added here is the first, number 0, so it lists itself as its child.
  add("own child", "node tree too deep (a cycle?)",
      [](GlbWriter& w) { w.add_scene({w.add_node({{"children", {0}}})}); });
  // One level more than the chain of 64 that WalksTheNodeTree loads, so the two tests together pin
  // the limit.
  add("65 deep", "node tree too deep (a cycle?)", [](GlbWriter& w) { w.add_scene({w.add_chain(65)}); });
  add("mesh past the meshes", "no mesh 2", [](GlbWriter& w) { w.add_scene({w.add_node({{"mesh", 2}})}); });
  // The primitive's fourth field is its mode: 0 means points in glTF, where a mode left out means
  // triangles. The node has no name, so the message calls it by its number, node0; the next case
  // shows a named one.
  add("points", "node0: only triangle lists are read", [](GlbWriter& w) {
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}}, {}, {}, 0}})}})});
  });
  add("no position", "leaf: no POSITION", [](GlbWriter& w) {
    w.add_scene({w.add_node({{"name", "leaf"}, {"mesh", w.add_mesh({{{{"NORMAL", triangle(w)}}}})}})});
  });
  add("index past the vertices", "node0: index 3 past 3 vertices", [](GlbWriter& w) {
    // Three vertices allow indices 0 to 2, so 3 is the first value out of range.
    const auto indices = w.add_integers(sample::kUnsignedShort, "SCALAR", {0, 1, 3});
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}}, indices}})}})});
  });
  add("two normals for three positions", "node0: attribute counts differ", [](GlbWriter& w) {
    // Six floats make two VEC3 normals, one fewer than the positions.
    const auto normals = w.add_floats("VEC3", {0, 1, 0, 0, 1, 0});
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"NORMAL", normals}}}})}})});
  });
  add("custom attribute short by one", "node0: attribute counts differ", [](GlbWriter& w) {
    // Four floats make two VEC2 elements for three vertices: custom attributes are held to the
    // vertex count like the built-in ones.
    const auto wind = w.add_floats("VEC2", {0, 0, 0, 0});
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"_WIND", wind}}}})}})});
  });
  add("two-component colours", "node0: attribute counts differ", [](GlbWriter& w) {
    // Six floats as VEC2 are three elements, as many as there are vertices. The refusal therefore
    // comes from the two components, although the text speaks of counts.
    const auto colours = w.add_floats("VEC2", {1, 1, 1, 1, 1, 1});
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"COLOR_0", colours}}}})}})});
  });
  add("one-component colours", "node0: attribute counts differ", [](GlbWriter& w) {
    const auto colours = w.add_floats("SCALAR", {1, 1, 1});
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"COLOR_0", colours}}}})}})});
  });
  add("float joints", "accessor 0 is not plain integers", [](GlbWriter& w) {
    // Must be written before the positions, since the expected text names accessor 0. Twelve zeros
    // make three VEC4 elements, so the count is right and the float type alone is at fault.
    const auto joints = w.add_floats("VEC4", std::vector<float>(12, 0.0f));
    w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"JOINTS_0", joints}}}})}})});
  });
  add("joint node past the nodes", "skin: no node 4", [](GlbWriter& w) {
    w.add_scene({w.add_node(json::object())});
    w.add_skin({0, 4});
  });
  add("joint node outside the scene", "skin: joint node 1 is not in the scene", [](GlbWriter& w) {
    w.add_scene({w.add_node(json::object())});
    // Node 1 exists but is not listed in the scene, so the walk never gives it a place; compare
    // the case above, where the number itself is out of range.
    w.add_node(json::object());
    w.add_skin({0, 1});
  });
  add("inverse bind matrices as VEC4", "skin: inverse bind matrices don't match its joints", [](GlbWriter& w) {
    w.add_scene({w.add_node(json::object())});
    w.add_skin({0});
    // Sixteen floats are as many as one joint's matrix needs, but here they are four VEC4 elements
    // instead of one MAT4, so the total number of values is not enough to pass.
    w.json()["skins"][0]["inverseBindMatrices"] = w.add_floats("VEC4", std::vector<float>(16, 0.0f));
  });
  add("inverse bind matrices for two joints of one", "skin: inverse bind matrices don't match its joints",
      [](GlbWriter& w) {
        w.add_scene({w.add_node(json::object())});
        w.add_skin({0}, std::vector<float>(32, 0.0f));
      });
  add("joint past the skin", "body: joint 4464 past 2", [](GlbWriter& w) {
    // Joint numbers are cut to 16 bits before the range check: 70000 - 65536 = 4464, which is the
    // number in the expected text. The skin has two joints, so 0 and 1 are valid.
    const auto joints = w.add_integers(sample::kUnsignedInt, "VEC4", {0, 0, 0, 0, 70000, 0, 0, 0, 1, 1, 1, 1});
    const auto mesh = w.add_mesh({{{{"POSITION", triangle(w)}, {"JOINTS_0", joints}}}});
    const auto a = w.add_node({{"name", "body"}, {"mesh", mesh}, {"skin", 0}});
    const auto b = w.add_node(json::object());
    w.add_scene({a, b});
    w.add_skin({a, b});
  });
  add("a later mesh's fault before an earlier mesh's joint past the skin", "b: index 3 past 3 vertices",
      [](GlbWriter& w) {
        // Joint 9 is out of range for the skin of two, but the expected error is b's bad index. A
        // joint out of range in one mesh must not end the load before the other meshes' indices
        // have been checked.
        const auto joints = w.add_integers(sample::kUnsignedByte, "VEC4", {0, 0, 0, 0, 9, 0, 0, 0, 1, 1, 1, 1});
        const auto indices = w.add_integers(sample::kUnsignedShort, "SCALAR", {0, 1, 3});
        const auto a = w.add_node(
            {{"name", "a"}, {"mesh", w.add_mesh({{{{"POSITION", triangle(w)}, {"JOINTS_0", joints}}}})}, {"skin", 0}});
        const auto b = w.add_node({{"name", "b"}, {"mesh", w.add_mesh({{{{"POSITION", triangle(w)}}, indices}})}});
        w.add_scene({a, b});
        w.add_skin({a, b});
      });
  add("accessor past its view passes through", "accessor 0 runs past its view", [](GlbWriter& w) {
    // The new writer gives mesh 0, so the condition holds and the mesh is written before the node
    // that uses it.
    w.add_scene({triangle_mesh(w) == 0 ? w.add_node({{"mesh", 0}}) : 0});
    // Four VEC3 floats need 48 bytes, while the view holds the 36 bytes of three.
    w.json()["accessors"][0]["count"] = 4;
  });
  add("document error", "JSON: Json Deserialize error: Key not found kind, line:1 col:46", [](GlbWriter& w) {
    // The accessor has a component type and a count but no "type". The column rests on compact
    // text with sorted keys: the opening up to the array's bracket takes 14 characters and the
    // accessor 32, so column 46 is its closing brace.
    w.json()["accessors"] = {{{"componentType", 5126}, {"count", 1}}};
  });
  // EXPECT lets the remaining cases run after a mismatch, and the case name tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(load_error(c.writer), c.error) << c.name;
}

TEST(LoadModel, RefusesBadJsonChunksAndPassesContainerErrorsThrough) {
  using sample::glb_container;
  const auto text = [](std::string_view s) { return sample::bytes_of(s); };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero byte and what follows; a plain literal would end at the zero. The
  // braces fill columns 1 and 2, so the zero byte at column 3 is the first trailing character.
  EXPECT_EQ(load_model(glb_container({{sample::kJsonChunk, text("{}\0{\"scene\":"sv), {}}})).error(),
            "JSON: Json Deserialize error: Trailing characters, line:1 col:3");
  // Six ASCII bytes come first, so the bad byte has index 6. 0xFF can't occur in UTF-8 at all,
  // hence "invalid" here and "incomplete" in the next check, where the chunk ends after two bytes
  // of a three-byte character.
  EXPECT_EQ(load_model(glb_container({{sample::kJsonChunk, text("{\"a\":\"\xFF\"}"), {}}})).error(),
            "JSON: invalid utf-8 sequence of 1 bytes from index 6");
  EXPECT_EQ(load_model(glb_container({{sample::kJsonChunk, text("{\"a\":\"\xE2\x82"), {}}}, {})).error(),
            "JSON: incomplete utf-8 byte sequence from index 6");
  // Four bytes end before the version field. The container's error arrives as it is, without the
  // "JSON: " in front.
  EXPECT_EQ(load_model(sample::bytes_of("glTF")).error(), "not glTF 2");
}

TEST(LoadModel, WalksTheNodeTree) {
  {  // No scenes: every node is a root, so a child's mesh is placed under its parent and alone. The last root
     // is walked first, so the child alone comes before the child under its parent.
    GlbWriter w;
    const auto mesh = triangle_mesh(w);
    // Names node 1 before it exists; the next call must be the one that adds it.
    w.add_node({{"children", {1}}, {"translation", {10, 0, 0}}});
    w.add_node({{"mesh", mesh}});
    const Model m = load_ok(w);
    ASSERT_EQ(m.meshes.size(), 2u);
    expect_near(m.meshes[0].positions[1], {1, 0, 0}, "alone");
    expect_near(m.meshes[1].positions[1], {11, 0, 0}, "under its parent");
  }
  {  // Children are walked last first too: a node listed twice among its parent's children, first plain and
     // then moved, is placed moved first.
    GlbWriter w;
    const auto mesh = triangle_mesh(w);
    const auto plain = w.add_node({{"mesh", mesh}});
    const auto moved = w.add_node({{"children", {plain}}, {"translation", {0, 5, 0}}});
    // Both placements come from the same node, so sorting by node can't separate them and the
    // order of the walk shows.
    w.add_scene({w.add_node({{"children", {plain, moved}}})});
    const Model m = load_ok(w);
    ASSERT_EQ(m.meshes.size(), 2u);
    expect_near(m.meshes[0].positions[1], {1, 5, 0}, "under the later child");
    expect_near(m.meshes[1].positions[1], {1, 0, 0}, "under the parent itself");
  }
  {  // A chain 64 deep below its root loads, and the matrices multiply all the way down.
    GlbWriter w;
    const auto root = w.add_chain(64, triangle_mesh(w));
    // The chain has 65 nodes, the root and 64 below it. Each moves one unit along z, so the
    // deepest ends at 65; a lost matrix would show as a smaller number.
    for (std::size_t n = 0; n <= 64; ++n) w.json()["nodes"][n]["translation"] = {0, 0, 1};
    w.add_scene({root});
    const Model m = load_ok(w);
    ASSERT_EQ(m.meshes.size(), 1u);
    expect_near(m.meshes[0].positions[0], {0, 0, 65}, "deepest");
  }
  {  // A scene index past the scenes makes every node a root.
    GlbWriter w;
    triangle_mesh(w);
    w.add_node({{"mesh", 0}});
    // Scene 0 is empty on purpose: a fallback to it would load no mesh, so the one mesh found
    // proves that the nodes themselves became roots.
    w.add_scene({});
    w.json()["scene"] = 5;
    EXPECT_EQ(load_ok(w).meshes.size(), 1u);
  }
}

TEST(LoadModel, AJointReachedFromTwoParentsKeepsItsLaterVisit) {
  // Both roots list the joint; the last root (p1) is walked first, so p0's visit comes later and holds.
  GlbWriter w;
  // The children lists name the joint as node 2 before it is added, so these three calls must stay
  // in this order.
  const auto p0 = w.add_node({{"name", "p0"}, {"translation", {1, 0, 0}}, {"children", {2}}});
  const auto p1 = w.add_node({{"name", "p1"}, {"translation", {0, 1, 0}}, {"children", {2}}});
  const auto joint = w.add_node({{"name", "j"}, {"translation", {0, 0, 1}}});
  w.add_scene({p0, p1});
  {
    // Works on a copy, so each block's file has a single skin and w stays without one.
    GlbWriter all = w;
    all.add_skin({p0, p1, joint});
    const Model m = load_ok(all);
    ASSERT_TRUE(m.skin.has_value());
    // The parent is a position in the skin's joint list, not a node number; here both happen to be
    // 0 for p0.
    EXPECT_EQ(m.skin->joints[2].parent, 0u) << "p0";
    const auto pose = m.bind_pose();
    // Elements 12 to 14 of a matrix hold its translation. Below p0 the joint rests at (1, 0, 0) +
    // (0, 0, 1) = (1, 0, 1); below p1 it would be (0, 1, 1).
    expect_near({pose[2][12], pose[2][13], pose[2][14]}, {1, 0, 1}, "joint at rest below p0");
  }
  {  // Its parents not joints: the parent space is p0's.
    GlbWriter alone = w;
    alone.add_skin({joint});
    const Model m = load_ok(alone);
    ASSERT_TRUE(m.skin.has_value());
    EXPECT_FALSE(m.skin->joints[0].parent.has_value());
    expect_near({m.skin->parent_space[0][12], m.skin->parent_space[0][13], m.skin->parent_space[0][14]}, {1, 0, 0},
                "p0's space");
    const auto pose = m.bind_pose();
    expect_near({pose[0][12], pose[0][13], pose[0][14]}, {1, 0, 1}, "joint at rest below p0");
  }
}

TEST(LoadModel, StopsNodeTreesThatListAChildTwice) {
  // Each level lists the next twice: 2^40 visits within 40 levels.
  GlbWriter w;
  // Nodes 0 to 39 each list the following one twice, and node 40 ends the tree. Forty levels are
  // within the depth that a plain chain may have, so the refusal must come from something other
  // than depth, though the text is the same.
  for (int n = 0; n < 40; ++n) w.add_node({{"children", {n + 1, n + 1}}});
  w.add_node({{"mesh", triangle_mesh(w)}});
  w.add_scene({0});
  EXPECT_EQ(load_error(w), "node tree too deep (a cycle?)");
}

TEST(LoadModel, NamesMeshesAndSortsPlacementsByNode) {
  GlbWriter w;
  const auto positions = triangle(w);
  // One spec used three times gives a mesh of three primitives that share the same positions. Each
  // primitive becomes a mesh of its own, with ".0", ".1" and ".2" after the node's name; a lone
  // primitive gets no suffix.
  const PrimitiveSpec p{{{"POSITION", positions}}, {}, {}, {}};
  const auto three = w.add_mesh({p, p, p});
  const auto one = w.add_mesh({p});
  for (int n = 0; n < 5; ++n) w.add_node(json::object());
  w.add_node({{"mesh", three}});               // 5, no name
  w.add_node({{"mesh", one}, {"name", "a"}});  // 6
  w.add_scene({6, 5});
  EXPECT_EQ(mesh_names(load_ok(w)), (std::vector<std::string>{"node5.0", "node5.1", "node5.2", "a"}));
}

TEST(LoadModel, GroupsVariantsIntoPartsByLevel) {
  // One mesh per node in list order, so the numbers in the expected parts are positions in this
  // list. Numbered variants come first, by variant and then by level: variant 0 is {2, 1}, variant
  // 1 is {0}, and variant 2 is {8}, whose plus signs are accepted. Names with a missing or
  // negative number, such as "v_lod0", "v0_lod" and "v-1_lod0", follow alone in mesh order.
  const std::vector<std::string> names = {"v1_lod0", "v0_lod1", "v0_lod0", "tree",    "vane",
                                          "v_lod0",  "v0_lod",  "v-1_lod0", "v+2_lod+9", "v2_lod3_lod1"};
  GlbWriter w;
  const auto mesh = triangle_mesh(w);
  std::vector<std::uint64_t> nodes;
  for (const auto& name : names) nodes.push_back(w.add_node({{"name", name}, {"mesh", mesh}}));
  w.add_scene(nodes);
  const Model m = load_ok(w);
  // v2_lod3_lod1 reads level "3_lod1", no number: it stands alone.
  EXPECT_EQ(m.parts, (std::vector<std::vector<std::uint64_t>>{{2, 1}, {0}, {8}, {3}, {4}, {5}, {6}, {7}, {9}}));
}

TEST(LoadModel, FillsAbsentAttributesAndTransformsNormals) {
  GlbWriter w;
  const auto normals = w.add_floats("VEC3", {0, 0, 1, 0, 0, 1, 0, 0, 1});
  const auto bare = w.add_mesh({{{{"POSITION", triangle(w)}}}});
  const auto lit = w.add_mesh({{{{"POSITION", triangle(w)}, {"NORMAL", normals}}}});
  const auto a = w.add_node({{"mesh", bare}});
  // A scale of -2 along z must flip the normal and still leave it at length 1, so (0, 0, 1)
  // becomes (0, 0, -1).
  const auto mirrored = w.add_node({{"mesh", lit}, {"scale", {1, 1, -2}}});
  // A zero scale makes the matrix impossible to invert. The expected normal is then (0, 1, 0), the
  // same as for a mesh without normals.
  const auto flat = w.add_node({{"mesh", lit}, {"scale", {1, 1, 0}}});
  // The quaternion is (x, y, z, w), with the sine and cosine of 45 degrees: a turn of 90 degrees
  // about y, which takes +z to +x.
  const auto turned = w.add_node({{"mesh", lit}, {"rotation", {0, 0.7071068, 0, 0.7071068}}});
  const auto zero_rotation = w.add_node({{"mesh", bare}, {"rotation", {0, 0, 0, 0}}, {"translation", {1, 2, 3}}});
  // The last root is walked first, yet meshes[0] below is a's: the meshes are sorted by node
  // number, so the checks can use the order in which the nodes were added.
  w.add_scene({a, mirrored, flat, turned, zero_rotation});
  const Model m = load_ok(w);
  ASSERT_EQ(m.meshes.size(), 5u);
  EXPECT_EQ(m.meshes[0].normals, (std::vector<Vec3>(3, {0, 1, 0})));
  EXPECT_EQ(m.meshes[0].uvs, (std::vector<Vec2>(3, {0, 0})));
  EXPECT_EQ(m.meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_FALSE(m.meshes[0].colours.has_value());
  expect_near(m.meshes[1].normals[0], {0, 0, -1}, "mirrored normal keeps pointing out of the surface");
  expect_near(m.meshes[2].normals[0], {0, 1, 0}, "flattened node");
  expect_near(m.meshes[3].normals[0], {1, 0, 0}, "quarter turn about y");
  // The second vertex (1, 0, 0) moved by (1, 2, 3) gives (2, 2, 3). Normalising a quaternion of
  // length zero would divide by zero instead.
  expect_near(m.meshes[4].positions[1], {2, 2, 3}, "zero-length rotation is none");
}

TEST(LoadModel, ReadsColoursJointsWeightsAndCustomAttributes) {
  GlbWriter w;
  const auto rgb = w.add_floats("VEC3", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // 48 floats are three MAT4 elements, one per vertex, each with sixteen components to serve as a
  // colour.
  const auto many = w.add_floats("MAT4", std::vector<float>(48, 0.5f));
  const auto joints = w.add_integers(sample::kUnsignedInt, "VEC4", {0, 1, 70000, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  // Normalized bytes map 255 to 1.0, so the second vertex reads (0, 1, 0, 0).
  const auto weights = w.add_integers(sample::kUnsignedByte, "VEC4", {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}, true);
  const auto tone = w.add_floats("SCALAR", {1, 2, 3});
  const auto tab = w.add_floats("VEC2", {1, 2, 3, 4, 5, 6});
  const auto tabu = w.add_floats("SCALAR", {7, 8, 9});
  const auto mesh = w.add_mesh({{{{"POSITION", triangle(w)},
                                  {"COLOR_0", rgb},
                                  {"JOINTS_0", joints},
                                  {"WEIGHTS_0", weights},
                                  {"_TONE", tone},
                                  {"_TABU", tabu},
                                  {"_TAB", tab},
                                  {"TEXCOORD_1", tone}}},
                                {{{"POSITION", triangle(w)}, {"COLOR_0", many}}}});
  w.add_scene({w.add_node({{"mesh", mesh}})});
  const Model m = load_ok(w);
  ASSERT_EQ(m.meshes.size(), 2u);
  const ModelMesh& a = m.meshes[0];
  // RGB colours gain an alpha of 1.
  EXPECT_EQ((*a.colours)[2], (Vec4{0, 0, 1, 1}));
  EXPECT_EQ((*a.joints)[0], (std::array<std::uint16_t, 4>{0, 1, 4464, 3}));  // no skin: kept, cut to 16 bits
  EXPECT_EQ((*a.weights)[1], (Vec4{0, 1, 0, 0}));
  // Three, because TEXCOORD_1 is not kept as a custom attribute. They come sorted by name, not in
  // the order written above.
  ASSERT_EQ(a.attributes.size(), 3u);
  EXPECT_EQ(a.attributes[0].name, "_TAB");
  EXPECT_EQ(a.attributes[1].name, "_TABU");
  EXPECT_EQ(a.attributes[2].name, "_TONE");
  EXPECT_EQ(a.attribute("_TAB")->components, 2u);
  EXPECT_EQ(a.attribute("_TABU")->values, (std::vector<float>{7, 8, 9}));
  // Names match whole: "_TA" begins two of the stored names and must still find nothing.
  EXPECT_EQ(a.attribute("_TA"), nullptr);
  EXPECT_EQ((*m.meshes[1].colours)[0], (Vec4{0.5f, 0.5f, 0.5f, 1}));  // more than four: first three, alpha 1
}

TEST(LoadModel, TakesPositionsThreeValuesAtATimeWhateverTheAccessorType) {
  GlbWriter w;
  // Two VEC4 elements are eight values: two points, and the last two values are dropped.
  const auto positions = w.add_floats("VEC4", {1, 2, 3, 4, 5, 6, 7, 8});
  // Two pairs match the two points made from the eight position values, not the number of values
  // left over.
  const auto uvs = w.add_integers(sample::kUnsignedByte, "VEC2", {255, 0, 0, 255}, true);
  w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", positions}, {"TEXCOORD_0", uvs}}}})}})});
  const Model m = load_ok(w);
  EXPECT_EQ(m.meshes[0].positions, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(m.meshes[0].uvs, (std::vector<Vec2>{{1, 0}, {0, 1}}));
}

TEST(LoadModel, BoundsIgnoreNaN) {
  GlbWriter w;
  const auto positions = w.add_floats("VEC3", {1, 2, 3, -1, kNaN, 5});
  // Vertex 1 is used twice to fill a triangle from two vertices.
  const auto indices = w.add_integers(sample::kUnsignedByte, "SCALAR", {0, 1, 1});
  w.add_scene({w.add_node({{"mesh", w.add_mesh({{{{"POSITION", positions}}, indices}})}})});
  const Model m = load_ok(w);
  // Only y is NaN in the second vertex, so y's bounds are both 2 from the first, while x and z
  // still count both vertices. The NaN must not spread to them, as it would in a full matrix
  // product, where 0 times NaN is NaN.
  EXPECT_EQ(m.meshes[0].bounds_min, (Vec3{-1, 2, 3}));
  EXPECT_EQ(m.meshes[0].bounds_max, (Vec3{1, 2, 5}));
}

TEST(LoadModel, ResolvesMaterialsAndImages) {
  GlbWriter w;
  // Compared whole further down: the loader hands image bytes on as they are.
  const std::vector<std::uint8_t> ktx2 = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB};
  const auto basis = w.add_basisu_texture(ktx2, "bark");
  w.json()["textures"].push_back({{"source", 0}});  // texture 1: no Basis Universal entry
  w.add_material({{"name", "bark"},
                  {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1, 1}}, {"baseColorTexture", {{"index", basis}}}}},
                  {"normalTexture", {{"index", 1}}},
                  {"alphaMode", "MASK"},
                  {"alphaCutoff", 0.25},
                  {"doubleSided", true}});
  // Two soft failures: the lower-case mode is not recognised and leaves the material opaque, and
  // texture 9 doesn't exist, which leaves the base texture empty without failing the load. The
  // missing factor and cutoff give white and 0.5.
  w.add_material({{"alphaMode", "blend"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 9}}}}}});
  w.add_material({{"alphaMode", "BLEND"}, {"normalTexture", {{"index", basis}}}});
  const Model m = load_ok(w);
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].name, "bark");
  EXPECT_EQ(m.images[0].mime_type, "image/ktx2");
  EXPECT_EQ(m.images[0].bytes, ktx2);
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_EQ(m.materials[0].base_texture, 0u);
  // Texture 1 exists and names image 0, but without the Basis Universal entry it counts as no
  // texture.
  EXPECT_FALSE(m.materials[0].normal_texture.has_value());
  EXPECT_EQ(m.materials[0].base_colour, (Vec4{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(m.materials[0].alpha_mode, AlphaMode::Mask);
  EXPECT_EQ(m.materials[0].alpha_cutoff, 0.25f);
  EXPECT_TRUE(m.materials[0].double_sided);
  EXPECT_EQ(m.materials[1].alpha_mode, AlphaMode::Opaque);
  EXPECT_FALSE(m.materials[1].base_texture.has_value());
  EXPECT_EQ(m.materials[1].base_colour, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(m.materials[1].alpha_cutoff, 0.5f);
  EXPECT_EQ(m.materials[2].alpha_mode, AlphaMode::Blend);
  EXPECT_EQ(m.materials[2].normal_texture, 0u);
}

TEST(LoadModel, ReadsTheSkinAndItsBindPose) {
  // root (translated 0, 0, 5, not a joint) > hip (joint 1) > knee (joint 0) > foot (joint 2), and a body
  // node with a translation that its skinned mesh ignores.
  GlbWriter w;
  const auto mesh = triangle_mesh(w);
  const auto root = w.add_node({{"name", "root"}, {"translation", {0, 0, 5}}, {"children", {1}}});
  const auto hip = w.add_node({{"name", "hip"}, {"translation", {0, 1, 0}}, {"children", {2}}});
  const auto knee = w.add_node({{"translation", {0, 2, 0}}, {"children", {3}}});
  const auto foot = w.add_node({{"name", "foot"}, {"translation", {1, 0, 0}}});
  const auto body = w.add_node({{"mesh", mesh}, {"skin", 0}, {"translation", {7, 7, 7}}});
  w.add_scene({root, body});
  std::vector<float> inverse_bind(48, 0.0f);
  inverse_bind[0] = 2;  // joint 0's matrix starts with 2
  // The joint order differs from the tree's on purpose: knee is joint 0 and hip joint 1, so a
  // parent can come after its child in the list.
  w.add_skin({knee, hip, foot}, inverse_bind);
  const Model m = load_ok(w);
  ASSERT_TRUE(m.skin.has_value());
  const ModelSkin& s = *m.skin;
  ASSERT_EQ(s.joints.size(), 3u);
  // The knee has no name and is called after its node number, 2, not its joint number, 0.
  EXPECT_EQ(s.joints[0].name, "joint2");
  EXPECT_EQ(s.joints[0].parent, 1u);
  EXPECT_FALSE(s.joints[1].parent.has_value());
  EXPECT_EQ(s.joints[2].parent, 0u);
  // Parents come before their children, so a pose can be built in one pass: hip, knee, foot.
  EXPECT_EQ(s.order, (std::vector<std::uint32_t>{1, 0, 2}));
  EXPECT_EQ(s.inverse_bind[0][0], 2.0f);
  EXPECT_EQ(s.parent_space[1][14], 5.0f);  // the root's translation carries the hip into model space
  // The knee's parent is itself a joint, so no extra space lies between the two.
  EXPECT_EQ(s.parent_space[0][14], 0.0f);
  const auto pose = m.bind_pose();
  // Translations add up along the chain: (0, 0, 5) + (0, 1, 0) + (0, 2, 0) + (1, 0, 0) = (1, 3,
  // 5).
  expect_near({pose[2][12], pose[2][13], pose[2][14]}, {1, 3, 5}, "foot at rest");
  expect_near(m.meshes[0].positions[1], {1, 0, 0}, "skinned mesh ignores its node's translation");

  // A posed knee moves the foot; joints past the list keep their rest matrices.
  Mat4 bent = s.joints[0].local;
  // Moves the knee's local x from 0 to 4 and keeps its y of 2, so the foot shifts from (1, 3, 5)
  // to (5, 3, 5).
  bent[12] = 4;
  const auto posed = s.pose(std::vector<Mat4>{bent});
  expect_near({posed[2][12], posed[2][13], posed[2][14]}, {5, 3, 5}, "foot below a moved knee");
}

}  // namespace
}  // namespace ov_assets::model
