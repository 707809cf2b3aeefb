// This file defines a scripted Streamline for the tests of its users: the ten core functions and the
// feature functions this program looks up, answering with the results a test sets and counting the calls.
// One script is active at a time (`FakeStreamline::active`), because the SDK's entry points are plain
// functions.
//
//   ov_vendor::testing::FakeStreamline sl;        // active while it lives
//   sl.supported[3] = 32;                           // Reflex: "feature not supported"
//   const ov_vendor::streamline::SlApi api = sl.api();
#pragma once

#include "ov_vendor/camera.hpp"
#include "ov_vendor/latency/reflex.hpp"
#include "ov_vendor/sl_dlss.hpp"
#include "ov_vendor/sl_dlssg.hpp"
#include "ov_vendor/sl_resource.hpp"
#include "ov_vendor/streamline.hpp"

#include <map>
#include <string>
#include <vector>

namespace ov_vendor::testing {

struct FakeStreamline {
  FakeStreamline();
  ~FakeStreamline();
  FakeStreamline(const FakeStreamline&) = delete;

  // The record whose entries call this script.
  streamline::SlApi api() const;

  streamline::SlResult init = 0;
  std::map<std::uint32_t, streamline::SlResult> supported;  // by feature; absent is 0
  std::map<std::string, streamline::SlResult> lookup;     // slGetFeatureFunction's result by name; absent 0
  std::vector<std::string> null_functions;                 // names whose lookup succeeds with nothing
  // slDLSSGetOptimalSettings' answer by Streamline mode value; absent modes fail with 32.
  std::map<std::uint32_t, sl_dlss::DlssOptimalSettings> optimal;
  streamline::SlResult set_options = 0;
  std::uint32_t frames_to_generate_max = 0;
  std::uint32_t dynamic_generation = 0;
  streamline::SlResult get_state = 0;
  // DLSS frame generation's options: their result, and each call's viewport id and record, in order.
  streamline::SlResult dlssg_options_result = 0;
  std::vector<std::pair<std::uint32_t, sl_dlssg::DlssgOptions>> dlssg_options;

  // The results of the per-frame and resource calls.
  streamline::SlResult allocate_result = 0;
  streamline::SlResult token_result = 0;
  streamline::SlResult constants_result = 0;
  streamline::SlResult tag_result = 0;
  streamline::SlResult evaluate_result = 0;

  // What those calls were given, in order.
  struct Allocated {
    void* commands;
    std::uint32_t feature;
    std::uint32_t viewport;
  };
  struct Tagged {
    void* token;
    std::uint32_t viewport;
    std::vector<ResourceTag> tags;
    std::vector<SlResource> resources;  // each tag's record, copied
    void* commands;
  };
  struct Evaluated {
    std::uint32_t feature;
    std::vector<std::uint32_t> viewports;  // the input list's viewport handles
    void* commands;
  };
  std::vector<Allocated> allocated;
  std::vector<std::uint32_t> freed;          // viewport ids, by slFreeResources
  std::vector<std::uint32_t> frame_indices;  // by slGetNewFrameToken
  std::vector<camera::SlConstants> constants;
  std::vector<std::pair<void*, std::uint32_t>> constants_given;  // each call's token and viewport id
  std::vector<Tagged> tagged;
  std::vector<Evaluated> evaluated;

  // Reflex: the result of its options and of its sleep, and the state it reports.
  streamline::SlResult reflex_options_result = 0;
  streamline::SlResult reflex_sleep_result = 0;
  latency::reflex::ReflexState reflex_state;
  std::vector<latency::reflex::ReflexOptions> reflex_options;  // as set
  // The frame index of the token each Reflex sleep and PC-latency marker was given (the last one made).
  std::vector<std::uint32_t> reflex_sleeps;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pcl_markers;  // marker, frame index

  int shutdowns = 0;
  std::vector<std::uint32_t> optimal_asked;  // the modes asked, in order
  std::vector<std::uint32_t> viewports_set;  // the viewport ids given options

  static FakeStreamline* active;
};

// An interposer whose load succeeds with the script's functions (or fails with `error`).
class FakeInterposer final : public streamline::Library {
 public:
  explicit FakeInterposer(FakeStreamline& script) : script_(script) {}
  std::string error;            // when set, the load fails with it
  std::string missing_export;   // when set, this export is missing
  bool driver = false;
  std::expected<dll::VendorLibrary, std::string> load() override;
  std::expected<void*, std::string> resolve(const dll::VendorLibrary& library, std::string_view name) override;
  bool nvidia_driver_present() override { return driver; }

 private:
  FakeStreamline& script_;
};

}  // namespace ov_vendor::testing
