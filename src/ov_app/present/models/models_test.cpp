/*
 * Checks the registry's use counts and stamps, the choice of parts, the lookups on loaded models
 * and the rules for late or failed loads. Most tests run without a reader, so an entry stays
 * `Requested` until the test moves it on by a loader call, a helper or a direct write to its
 * fields. Two tests start a real reader over a scratch directory: one counts the reads asked for,
 * the other follows them to `Loaded` and `Failed`. Slots are handed out from 0 in a new registry,
 * which is why some checks can name them outright.
 */
#include "ov_app/present/models/models.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ov_app::models {
namespace {

using testing::load_now;

// With no reader nothing is filed in `pending_reads`, and no background read can change an entry
// during a test.
ModelRegistry bare() { return new_registry(std::nullopt); }

TEST(ModelRegistry, RequestingAPathTwiceMakesOneEntryWithTwoUsesAndOneRead) {
  ov_platform::testing::ScratchDir dir;
  ModelRegistry registry = new_registry(ov_platform::assets::Assets::start(dir.path().string()));
  request_model(registry, "baked/a.glb");
  request_model(registry, "baked/a.glb");
  request_model(registry, "baked/b.glb");
  ASSERT_EQ(registry.entries.size(), 2u);
  const ModelEntry& a = *find_entry(registry, "baked/a.glb");
  EXPECT_EQ(a.uses, 2u);
  EXPECT_EQ(a.slot, 0u);
  EXPECT_EQ(find_entry(registry, "baked/b.glb")->slot, 1u);
  EXPECT_TRUE(std::holds_alternative<Requested>(a.load));
  // Nothing in this test takes the reader's answers, so both tickets are still filed however
  // quickly the reads end.
  EXPECT_EQ(registry.pending_reads.size(), 2u) << "one read per path";
}

TEST(ModelRegistry, ReleasesCountDownToZeroAndStampTheFrame) {
  struct Case {
    const char* name;
    int requests;
    int releases;
    std::uint32_t uses;
    std::optional<std::uint64_t> stamp;
  };
  // The frame moves on before each release, so the stamp tells which release set it.
  const Case cases[] = {
      {"two requests, two releases: stamped at the second", 2, 2, 0, 12},
      {"a count already 0 stays 0 and the stamp moves", 1, 3, 0, 13},
      {"still in use: no stamp", 2, 1, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    ModelRegistry registry = bare();
    registry.frame = 10;
    for (int i = 0; i < c.requests; ++i) request_model(registry, "baked/a.glb");
    for (int i = 0; i < c.releases; ++i) {
      ++registry.frame;
      release_named_ref(registry, "baked/a.glb");
    }
    const ModelEntry& entry = *find_entry(registry, "baked/a.glb");
    EXPECT_EQ(entry.uses, c.uses) << c.name;
    EXPECT_EQ(entry.released_at, c.stamp) << c.name;
  }
  ModelRegistry registry = bare();
  release_named_ref(registry, "baked/unknown.glb");
  EXPECT_TRUE(registry.entries.empty()) << "an unknown path is ignored";
  // With an entry present the release gets past its early return for an empty table, so this time
  // the failed lookup itself is tested.
  request_model(registry, "baked/a.glb");
  release_named_ref(registry, "baked/unknown.glb");
  EXPECT_EQ(find_entry(registry, "baked/a.glb")->uses, 1u);
}

// A stamp left on an entry in use would make it look unused. The unchanged slot shows that the
// request revived the entry and did not build a second one.
TEST(ModelRegistry, ARequestAfterAReleaseClearsTheStamp) {
  ModelRegistry registry = bare();
  request_model(registry, "baked/a.glb");
  release_named_ref(registry, "baked/a.glb");
  ASSERT_TRUE(find_entry(registry, "baked/a.glb")->released_at.has_value());
  request_model(registry, "baked/a.glb");
  EXPECT_FALSE(find_entry(registry, "baked/a.glb")->released_at.has_value());
  EXPECT_EQ(find_entry(registry, "baked/a.glb")->slot, 0u) << "the same entry";
}

TEST(ModelRegistry, WantingAModelTwiceAddsOneUseAndKeepsIt) {
  ModelRegistry registry = bare();
  want_model(registry, "people/man#far");
  want_model(registry, "people/man");
  const ModelEntry* entry = find_entry(registry, "baked/people/man.glb");
  ASSERT_NE(entry, nullptr) << "the path cut at the '#'";
  EXPECT_EQ(entry->uses, 1u);
  EXPECT_EQ(entry->kept, 1u);
  EXPECT_EQ(entry->wanted, 1u);
  // `entry` can still be read after this call: the path is known, so the request only changes the
  // entry in place.
  request_model(registry, "baked/people/man.glb");
  EXPECT_EQ(entry->uses, 2u) << "a request afterwards adds another";
}

// Indices run through the variants first and then the names. With a count of 4, "lid" is 4, "v7"
// is 5 and "v" is 6, while a number below 4 picks the variant directly.
TEST(PickVariant, NamesNumbersAndSeeds) {
  const std::vector<std::string> names{"lid", "v7", "v"};
  struct Case {
    const char* name;
    std::string_view part;
    std::uint32_t seed;
    std::optional<std::uint16_t> expect;
  };
  const Case cases[] = {
      {"v2 below the count", "v2", 0, 2},
      {"v+3 below the count", "v+3", 0, 3},
      {"v7 is past the count: looked up by name", "v7", 0, 5},
      {"v alone is a name", "v", 0, 6},
      {"a listed name", "lid", 0, 4},
      {"an unknown name", "v9", 0, std::nullopt},
      {"v- is no number", "v-1", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_variant(4, names, c.part, c.seed), c.expect) << c.name;
  // No name: the murmur finaliser of seed ^ 0x9E3779B9, modulo the count.
  std::uint32_t h = 5u ^ 0x9E3779B9u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  EXPECT_EQ(pick_variant(4, names, "", 5), static_cast<std::uint16_t>(h % 4));
  EXPECT_EQ(pick_variant(0, names, "", 5), std::nullopt) << "no variants, no name";
  // 65536 is below the count of 70000 and so names a variant, but it is one more than a 16-bit
  // index can hold.
  EXPECT_EQ(pick_variant(70000, {}, "v65536", 0), std::nullopt) << "an index past 16 bits";
}

TEST(ModelParts, AnswerOnlyForLoadedModels) {
  ModelRegistry registry = bare();
  request_model(registry, "baked/still.glb");
  EXPECT_EQ(model_part(registry.entries, "baked/still.glb", "", 0), std::nullopt);
  EXPECT_EQ(model_variant(registry.entries, "baked/still.glb", 0), std::nullopt);
  EXPECT_EQ(model_bounds(registry, "baked/still.glb", 0), std::nullopt);
  EXPECT_EQ(model_part(registry.entries, "baked/none.glb", "", 0), std::nullopt) << "not registered";

  ModelContents kit;
  kit.variant_count = 2;
  kit.part_names = {"v9", "v10", "body"};
  // Five boxes: two for the variants, then one for each of the three names. Index 4 is therefore
  // "body", the last one, and index 5 is out of range.
  kit.part_bounds = {{0, 0, -1, 1, 1, 0}, {}, {}, {}, {2, 2, 2, 3, 3, 3}};
  load_now(registry, "baked/kit.glb", kit);
  const std::uint32_t slot = find_entry(registry, "baked/kit.glb")->slot;
  // The parentheses around `PartRef{...}` are needed: the preprocessor would take the comma inside
  // the braces as a separator between macro arguments.
  EXPECT_EQ(model_variant(registry.entries, "baked/kit.glb", 1), (PartRef{slot, 1})) << "a variant itself";
  // 9 is past the 2 variants, so the name "v9" is looked up; it is first in the list and gets
  // index 2 + 0 = 2.
  EXPECT_EQ(model_variant(registry.entries, "baked/kit.glb", 9), (PartRef{slot, 2})) << "the part named v9";
  EXPECT_EQ(model_variant(registry.entries, "baked/kit.glb", 2), std::nullopt) << "no part named v2";
  EXPECT_EQ(model_part(registry.entries, "baked/kit.glb", "v10", 0), (PartRef{slot, 3}));
  const auto bounds = model_bounds(registry, "baked/kit.glb", 4);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->variant_count, 2u);
  EXPECT_EQ(bounds->bounds, (PartBounds{2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(model_bounds(registry, "baked/kit.glb", 5), std::nullopt) << "past the bounds";
}

TEST(ModelParts, TrunksByVariantBeforeTheUploadAndSlotsOfWantedLoadedModelsOnly) {
  ModelRegistry registry = bare();
  request_model(registry, "baked/tree/oak-1.glb");
  EXPECT_EQ(model_trunk(registry, "tree/oak-1", 0), nullptr) << "not parsed yet: no trunks";
  // The fields are written directly because `ModelContents` has no trunks for `install_model` to
  // store.
  ModelEntry& oak = registry.entries.at("baked/tree/oak-1.glb");
  const auto outline = std::make_shared<const ov_assets::trunk::TrunkOutline>(
      ov_assets::trunk::TrunkOutline{{0, 0, 0.3f}, {0, 0, 0.3f}, {0, 0, 0.29f}, {0, 0, 0.28f}});
  oak.variant_count = 2;
  oak.part_names = {"stump"};
  oak.trunks = {nullptr, outline};
  oak.load = AwaitingTextures{};
  EXPECT_EQ(model_trunk(registry, "tree/oak-1#v1", 0), outline) << "the load state is not looked at";
  EXPECT_EQ(model_trunk(registry, "tree/oak-1#v0", 0), nullptr) << "a variant without trunk";
  // "stump" resolves to index 2, after the two variants, while the trunk list has just entries 0
  // and 1.
  EXPECT_EQ(model_trunk(registry, "tree/oak-1#stump", 0), nullptr) << "a part past the trunk list";
  EXPECT_EQ(model_trunk(registry, "tree/oak-9#v1", 0), nullptr) << "not registered";
  // The seed may pick either variant, so the check compares two answers and does not expect a
  // particular one.
  const auto by_seed = model_trunk(registry, "tree/oak-1", 77);
  EXPECT_EQ(by_seed, model_trunk(registry, "tree/oak-1", 77)) << "the same seed, the same variant";

  ModelContents figure = testing::one_variant();
  figure.joint_names = {"hips", "head"};
  load_now(registry, "baked/people/man.glb", figure);
  EXPECT_EQ(model_slot_of(registry, "people/man"), std::nullopt) << "loaded but not wanted";
  // Wanting a model that is already loaded sets its flags and leaves its load state alone, so the
  // slot is available at once.
  want_model(registry, "people/man#coat");
  const auto joints = model_slot_of(registry, "people/man");
  ASSERT_TRUE(joints.has_value());
  EXPECT_EQ(joints->slot, find_entry(registry, "baked/people/man.glb")->slot);
  EXPECT_EQ(*joints->joint_names, (std::vector<std::string>{"hips", "head"}));
  // With no reader this entry stays `Requested`, which makes it wanted but not loaded.
  want_model(registry, "people/woman");
  EXPECT_EQ(model_slot_of(registry, "people/woman"), std::nullopt) << "wanted but still loading";
}

TEST(ModelLoaders, LateResultsForAnotherSlotAreDroppedAndAFailureIsLoggedOnce) {
  testing::RecordedLog log;
  ModelRegistry registry = bare();
  request_model(registry, "baked/a.glb");
  // The entry holds slot 0, so a result carrying slot 7 is refused and the entry stays
  // `Requested`, ready for the calls below.
  EXPECT_FALSE(install_model(registry, "baked/a.glb", 7, testing::one_variant())) << "another slot";
  EXPECT_FALSE(mark_loaded(registry, "baked/a.glb", 0)) << "not ready yet";
  EXPECT_TRUE(fail_model(registry, "baked/a.glb", 0, "not found"));
  EXPECT_FALSE(fail_model(registry, "baked/a.glb", 0, "not found"));
  EXPECT_TRUE(failed(find_entry(registry, "baked/a.glb")->load));
  EXPECT_EQ(log.count_containing("model baked/a.glb: not found"), 1u);
  // The slot matches this time; it is the `Failed` state that turns the result away.
  EXPECT_FALSE(install_model(registry, "baked/a.glb", 0, testing::one_variant())) << "failed is final";
}

TEST(ModelLoaders, AStubLoaderCarriesARequestedEntryToLoadedAndAMissingFileToFailed) {
  testing::RecordedLog log;
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "baked/gear/arrow.glb", "glTF");
  ModelRegistry registry = new_registry(ov_platform::assets::Assets::start(dir.path().string()));
  testing::StubModelLoader loader;
  loader.contents["baked/gear/arrow.glb"] = testing::contents_of(1, {}, {{-0.1f, -0.1f, -0.8f, 0.1f, 0.1f, 0.0f}});
  request_model(registry, "baked/gear/arrow.glb");
  request_model(registry, "baked/gear/missing.glb");
  // The reads end at their own pace, so the loader is run repeatedly. Each pass looks at
  // `pending_reads` before running the loader, and the wait ends on the pass that finds no ticket
  // left.
  ov_platform::testing::eventually([&] {
    if (registry.pending_reads.empty()) return true;
    loader.run(registry);
    return false;
  });
  EXPECT_TRUE(std::holds_alternative<Loaded>(find_entry(registry, "baked/gear/arrow.glb")->load));
  EXPECT_TRUE(failed(find_entry(registry, "baked/gear/missing.glb")->load));
  EXPECT_EQ(log.count_containing("model baked/gear/missing.glb: not found"), 1u);
  // Index 0 is the box of the arrow's single variant, the one given to the stub loader above, so
  // its -0.8 must come back unchanged.
  const auto tip = model_bounds(registry, "baked/gear/arrow.glb", 0);
  ASSERT_TRUE(tip.has_value());
  EXPECT_EQ(tip->bounds.min_z, -0.8f);
}

}  // namespace
}  // namespace ov_app::models
