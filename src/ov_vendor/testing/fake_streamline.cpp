/*
 * Implements Streamline's entry points as free functions that record their arguments in the active
 * FakeStreamline and return the results it holds. Plain function pointers carry no object, so each
 * of them finds its script through the static active pointer. FakeStreamline::api() bundles the
 * core functions for tests that need a ready SlApi, while FakeInterposer hands out the same
 * functions by name so that start() can resolve them. Feature functions are reached through
 * slGetFeatureFunction, as in the program itself.
 */
#include "ov_vendor/testing/fake_streamline.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cstring>

namespace ov_vendor::testing {
namespace {

using streamline::SlResult;

// An SlApi may outlive the script it came from; calling it then ends here with a message instead
// of a null dereference.
FakeStreamline& script() {
  if (FakeStreamline::active == nullptr) ov_base::fatal("no FakeStreamline is active");
  return *FakeStreamline::active;
}

SlResult fake_init(const streamline::Preferences*, std::uint64_t) { return script().init; }
SlResult shutdown() {
  ++script().shutdowns;
  return 0;
}
SlResult is_supported(std::uint32_t feature, const streamline::AdapterInfo*) {
  auto it = script().supported.find(feature);
  return it == script().supported.end() ? 0 : it->second;
}
// Trusts the caller's type: the pointer must be a non-null ViewportHandle.
std::uint32_t viewport_id(const void* viewport) { return static_cast<const sl_dlss::ViewportHandle*>(viewport)->id; }

SlResult tag(const void* token, const void* viewport, const void* tags, std::uint32_t count, void* commands) {
  FakeStreamline& s = script();
  FakeStreamline::Tagged t{const_cast<void*>(token), viewport_id(viewport), {}, {}, commands};
  const auto* first = static_cast<const ResourceTag*>(tags);
  // The tags are one contiguous array. Each record is copied because a tag merely borrows it, so
  // after the call tests should read resources[i] and not tags[i].resource. A null resource adds a
  // default record, which keeps both lists at the same index.
  for (std::uint32_t i = 0; i < count; ++i) {
    t.tags.push_back(first[i]);
    t.resources.push_back(first[i].resource != nullptr ? *first[i].resource : SlResource{});
  }
  s.tagged.push_back(std::move(t));
  return s.tag_result;
}
SlResult set_constants(const void* values, const void* token, const void* viewport) {
  // Pushed in step with constants_given, so entry i of both lists belongs to the same call.
  script().constants.push_back(*static_cast<const camera::SlConstants*>(values));
  script().constants_given.emplace_back(const_cast<void*>(token), viewport_id(viewport));
  return script().constants_result;
}
SlResult allocate(void* commands, std::uint32_t feature, const void* viewport) {
  // Recorded before the result is returned, so a call scripted to fail still shows up in the list.
  script().allocated.push_back({commands, feature, viewport_id(viewport)});
  return script().allocate_result;
}
SlResult free_resources(std::uint32_t, const void* viewport) {
  script().freed.push_back(viewport_id(viewport));
  return 0;
}
SlResult evaluate(std::uint32_t feature, const void*, const void* const* inputs, std::uint32_t count, void* commands) {
  FakeStreamline::Evaluated e{feature, {}, commands};
  // Every input is read as a viewport handle, so the list must not hold other kinds of record.
  for (std::uint32_t i = 0; i < count; ++i) e.viewports.push_back(viewport_id(inputs[i]));
  script().evaluated.push_back(std::move(e));
  return script().evaluate_result;
}
SlResult new_token(void** token, const std::uint32_t* frame_index) {
  // The token is the address of this list: non-null, and the same for every frame. It is handed
  // out even when token_result is a failure. Tokens therefore can't tell frames apart, which is
  // why token_frame() goes by the last index.
  script().frame_indices.push_back(*frame_index);
  *token = &script().frame_indices;
  return script().token_result;
}

SlResult optimal_settings(const sl_dlss::DlssOptions* options, sl_dlss::DlssOptimalSettings* settings) {
  // Noted before the lookup, so modes that go on to fail with 32 are listed too. On that failure
  // the caller's settings stay untouched.
  script().optimal_asked.push_back(options->mode);
  auto it = script().optimal.find(options->mode);
  if (it == script().optimal.end()) return 32;
  *settings = it->second;
  return 0;
}
SlResult set_options(const sl_dlss::ViewportHandle* viewport, const sl_dlss::DlssOptions*) {
  script().viewports_set.push_back(viewport->id);
  return script().set_options;
}

SlResult dlssg_set_options(const sl_dlss::ViewportHandle* viewport, const sl_dlssg::DlssgOptions* options) {
  script().dlssg_options.emplace_back(viewport->id, *options);
  return script().dlssg_options_result;
}

// The caller passes its state untyped and get_state writes through this struct, so field order and
// types must match the caller's record.
struct State {
  streamline::Header header;
  std::uint64_t estimated_vram = 0;
  std::uint32_t status = 0;
  std::uint32_t min_width_or_height = 0;
  std::uint32_t num_frames_actually_presented = 0;
  std::uint32_t num_frames_to_generate_max = 0;
  std::uint32_t dynamic_generation = 0;
};
// Defined with the type the program calls it through (an untyped state, as in the C interface).
SlResult get_state(const void*, void* out, const void*) {
  State* state = static_cast<State*>(out);
  // Two fields are filled and the rest keep what the caller put there. They are written even when
  // get_state is scripted to fail.
  state->num_frames_to_generate_max = script().frames_to_generate_max;
  state->dynamic_generation = script().dynamic_generation;
  return script().get_state;
}

// Gives the newest frame index, whichever token the caller passed: after a token for frame 7, a
// sleep or marker is recorded with 7. Before the first token it gives 0, which looks the same as
// frame 0.
std::uint32_t token_frame() { return script().frame_indices.empty() ? 0 : script().frame_indices.back(); }

SlResult reflex_options(const latency::reflex::ReflexOptions* options) {
  script().reflex_options.push_back(*options);
  return script().reflex_options_result;
}
SlResult reflex_sleep(const void*) {
  script().reflex_sleeps.push_back(token_frame());
  return script().reflex_sleep_result;
}
SlResult reflex_get_state(latency::reflex::ReflexState* state) {
  *state = script().reflex_state;
  return 0;
}
SlResult pcl_marker(std::uint32_t marker, const void*) {
  script().pcl_markers.emplace_back(marker, token_frame());
  return 0;
}

SlResult feature_function(std::uint32_t, const char* name, void** out) {
  FakeStreamline& s = script();
  // A scripted failure takes precedence over null_functions and leaves *out unwritten; an entry of
  // 0 falls through to the normal lookup.
  if (auto it = s.lookup.find(name); it != s.lookup.end() && it->second != 0) return it->second;
  if (std::find(s.null_functions.begin(), s.null_functions.end(), name) != s.null_functions.end()) {
    *out = nullptr;
    return 0;
  }
  // A string_view makes the comparisons below go by content and not by pointer. An unlisted name
  // succeeds with a null function, so a newly used feature function needs a line here.
  const std::string_view n = name;
  if (n == "slDLSSGetOptimalSettings") *out = reinterpret_cast<void*>(&optimal_settings);
  else if (n == "slDLSSSetOptions") *out = reinterpret_cast<void*>(&set_options);
  else if (n == "slDLSSGGetState") *out = reinterpret_cast<void*>(&get_state);
  else if (n == "slDLSSGSetOptions") *out = reinterpret_cast<void*>(&dlssg_set_options);
  else if (n == "slReflexSetOptions") *out = reinterpret_cast<void*>(&reflex_options);
  else if (n == "slReflexSleep") *out = reinterpret_cast<void*>(&reflex_sleep);
  else if (n == "slReflexGetState") *out = reinterpret_cast<void*>(&reflex_get_state);
  else if (n == "slPCLSetMarker") *out = reinterpret_cast<void*>(&pcl_marker);
  else *out = nullptr;
  return 0;
}

}  // namespace

FakeStreamline* FakeStreamline::active = nullptr;

// The newest script becomes the active one and a destructor leaves none active, so the lifetimes
// of two scripts must not overlap.
FakeStreamline::FakeStreamline() { active = this; }
FakeStreamline::~FakeStreamline() { active = nullptr; }

streamline::SlApi FakeStreamline::api() const {
  streamline::SlApi a;
  // Seen just by tests that use this record directly; a start through FakeInterposer takes the
  // path from load().
  a.path = "C:/game/sl.interposer.dll";
  a.slInit = &fake_init;
  a.slShutdown = &shutdown;
  a.slIsFeatureSupported = &is_supported;
  a.slSetTagForFrame = &tag;
  a.slSetConstants = &set_constants;
  a.slAllocateResources = &allocate;
  a.slFreeResources = &free_resources;
  a.slEvaluateFeature = &evaluate;
  a.slGetFeatureFunction = &feature_function;
  a.slGetNewFrameToken = &new_token;
  return a;
}

std::expected<dll::VendorLibrary, std::string> FakeInterposer::load() {
  if (!error.empty()) return std::unexpected(error);
  // The handle is a dummy int, as resolve() ignores the library it is given.
  return dll::VendorLibrary{std::make_shared<int>(0), "game/streamline/sl.interposer.dll"};
}

std::expected<void*, std::string> FakeInterposer::resolve(const dll::VendorLibrary&, std::string_view name) {
  // Checked before the table, so a known export can be made to fail.
  if (name == missing_export) return std::unexpected(std::string("GetProcAddress failed"));
  const streamline::SlApi a = script_.api();
  if (name == "slInit") return reinterpret_cast<void*>(a.slInit);
  if (name == "slShutdown") return reinterpret_cast<void*>(a.slShutdown);
  if (name == "slIsFeatureSupported") return reinterpret_cast<void*>(a.slIsFeatureSupported);
  if (name == "slSetTagForFrame") return reinterpret_cast<void*>(a.slSetTagForFrame);
  if (name == "slSetConstants") return reinterpret_cast<void*>(a.slSetConstants);
  if (name == "slAllocateResources") return reinterpret_cast<void*>(a.slAllocateResources);
  if (name == "slFreeResources") return reinterpret_cast<void*>(a.slFreeResources);
  if (name == "slEvaluateFeature") return reinterpret_cast<void*>(a.slEvaluateFeature);
  if (name == "slGetFeatureFunction") return reinterpret_cast<void*>(a.slGetFeatureFunction);
  if (name == "slGetNewFrameToken") return reinterpret_cast<void*>(a.slGetNewFrameToken);
  // An export that start() begins to resolve must be added above, or scripted starts that get this
  // far will fail with this text.
  return std::unexpected(std::string("GetProcAddress failed"));
}

}  // namespace ov_vendor::testing
