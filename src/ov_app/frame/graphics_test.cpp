/*
 * Checks how graphics settings travel between their text form, memory and the storage layer. Text
 * goes through `read_graphics_text` or, as bytes in a hand-completed read slot, through
 * `read_graphics_file`, and the tests then look at `current` (the values in use), `written` (the
 * copy of what the file holds) and the request flags. The order is load, then adapter check:
 * `check_adapter` does nothing until `loaded` is set. No storage is started here, so a write ends
 * at the `written` copy.
 */
#include "ov_app/frame/graphics.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov_app {
namespace {

using quality::Framegen;
using quality::Preset;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Splits at line feeds, so "a\nb\n" gives two lines and an empty text gives none. A tail without a
// line feed is left out of the result and reported by the check at the end; that check is an
// EXPECT because an ASSERT does not compile in a function that returns a value.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
  return lines;
}

// The optional fields (`detected`, `upscaler`, `dynamic`, `device_lost`) are unset in a default
// choice and leave no line behind, while `adapter` keeps its line, trailing space included, even
// with an empty name.
TEST(GraphicsText, TheHighDefaultsAreTwentyTwoLinesEndingWithFramegenAndAdapter) {
  const std::vector<std::string> lines = lines_of(graphics_text(GraphicsChoice{}));
  EXPECT_THAT(lines, ElementsAre("preset high", "renderScale 1", "dynamicFloor 0.67", "shadowReach 1",
                                 "coverReach 1", "farReach 1.75", "cliffReach 2", "wildDensity 1", "lodBias 1",
                                 "cullPx 0", "mirrorScale 0.5", "effectsScale 0.5", "particles 1",
                                 "wakeWindow 1", "aoScale 0.75", "shadowSize 2048", "shadowTaps 16",
                                 "aoSlices 3", "shadowFar true", "viewRings 8", "framegen off", "adapter "));
}

TEST(GraphicsText, OptionalLinesAppearInTheirPlacesAndTheTextReadsBack) {
  GraphicsChoice choice;
  choice.preset = Preset::Custom;
  choice.knobs = quality::preset_knobs(Preset::Medium);
  choice.detected = Preset::Ultra;
  choice.upscaler = ov_render::UpscalerKind::Dlss4_5;
  choice.framegen = Framegen::Ombrevel3x;
  choice.dynamic = false;
  choice.adapter = "NVIDIA GeForce RTX 4090";
  const std::string text = graphics_text(choice);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 25u);
  // The first 20 lines are the preset and its 19 knobs. Of the optional lines, `detected` and
  // `upscaler` come before `framegen`, `dynamic` after it, which brings the default 22 lines to
  // 25.
  EXPECT_THAT(std::vector(lines.begin() + 20, lines.end()),
              ElementsAre("detected ultra", "upscaler dlss4.5", "framegen ombrevel3x", "dynamic off",
                          "adapter NVIDIA GeForce RTX 4090"));
  // Seven digits are needed to bring the same float back: a scale rounded to 0.67 would fail the
  // read-back comparison below, since a custom preset takes its knobs from the text.
  EXPECT_THAT(lines, ::testing::Contains("renderScale 0.6666667"));
  EXPECT_EQ(read_graphics_text(text), choice);
  // The flag has a line only while it is set: the 25 lines above were written with it false and
  // have none.
  choice.device_lost = true;
  EXPECT_THAT(graphics_text(choice), HasSubstr("dynamic off\ndeviceLost 1\nadapter "));
}

// The text has no closing line feed, so this also covers a last line that ends with the file.
TEST(ReadGraphicsText, APresetLineAloneGivesThatColumn) {
  const GraphicsChoice read = read_graphics_text("preset ultra");
  EXPECT_EQ(read.preset, Preset::Ultra);
  EXPECT_EQ(read.knobs, quality::preset_knobs(Preset::Ultra));
  EXPECT_EQ(read.framegen, Framegen::Off);
  // The optionals are tested for holding a value, not for what they hold: a `dynamic` read as off
  // would fail here too.
  EXPECT_FALSE(read.upscaler || read.detected || read.dynamic || read.device_lost);
  EXPECT_EQ(read_graphics_text(""), GraphicsChoice{}) << "an empty file is the high defaults";
}

// Clamping applies to numbers that parse but lie out of range: 20 rings become 12 and -3 pixels
// become 0. Numbers that do not parse are the next test's matter.
TEST(ReadGraphicsText, CustomKnobsAreTakenAndClampedButANamedPresetIgnoresThem) {
  const std::string knobs = "renderScale 0.8\nshadowSize 2500\nviewRings 20\ncullPx -3\nshadowFar false\n";
  const GraphicsChoice custom = read_graphics_text("preset custom\n" + knobs);
  EXPECT_EQ(custom.knobs.render_scale, 0.8f);
  // The size is moved to a step, not just held within bounds: 2500 becomes 2048, while 3072 in the
  // next test is kept.
  EXPECT_EQ(custom.knobs.shadow_size, 2048u);
  EXPECT_EQ(custom.knobs.view_rings, 12);
  EXPECT_EQ(custom.knobs.cull_px, 0.0f);
  EXPECT_FALSE(custom.knobs.shadow_far);
  EXPECT_EQ(read_graphics_text("preset low\n" + knobs).knobs, quality::preset_knobs(Preset::Low));
  // With the knobs first, the preset is not yet known to be custom when they are met. A reader
  // that judged each knob line on the spot would still be at the high default and drop the 0.8.
  EXPECT_EQ(read_graphics_text(knobs + "preset custom\n").knobs.render_scale, 0.8f) << "order does not matter";
}

// The numbers sit just past their types: 4294967296 is one more than a 32-bit unsigned count
// holds, 2147483648 one more than a signed one. Keys and words are case sensitive, and a tab does
// not part a key from its value.
TEST(ReadGraphicsText, UnusableValuesLeaveTheSettingAsItWas) {
  for (const std::string_view line :
       {"renderScale NaN", "renderScale inf", "renderScale -infinity", "renderScale 0,5", "renderScale",
        "shadowSize -1", "shadowSize 4294967296", "shadowSize 2048x", "viewRings 2147483648", "viewRings -5",
        "shadowFar yes", "preset Ultra", "renderscale 0.5", "unknown 1", "renderScale\t0.5"}) {
    // The bad line comes last, so if it were taken it would replace the custom preset or the 0.9
    // set before it, or change a knob from its default.
    const GraphicsChoice read = read_graphics_text(fmt::format("preset custom\nrenderScale 0.9\n{}\n", line));
    // The other knobs are expected at their defaults: a custom preset starts from the high column
    // and changes just what the file gives.
    GraphicsChoice expect;
    expect.preset = Preset::Custom;
    expect.knobs.render_scale = 0.9f;
    EXPECT_EQ(read, expect) << line;
  }
  const GraphicsChoice last = read_graphics_text("preset custom\nrenderScale 0.9\nrenderScale +0.7  \r\n");
  EXPECT_EQ(last.knobs.render_scale, 0.7f) << "the last usable line wins, trimmed, CR removed";
  EXPECT_EQ(read_graphics_text("preset custom\nshadowSize +3072").knobs.shadow_size, 3072u);
  // The minus makes the whole value unusable, so the rings stay at the high column's 8. Were it
  // parsed and clamped like `cullPx -3`, the result would be the lowest count allowed.
  EXPECT_EQ(read_graphics_text("preset custom\nviewRings -5").knobs.view_rings, 8) << "a count has no minus sign";
  EXPECT_EQ(read_graphics_text("preset custom\nviewRings +6").knobs.view_rings, 6);
  // The largest signed 32-bit number still parses and is clamped to 12; one more, in the list
  // above, does not parse and leaves 8.
  EXPECT_EQ(read_graphics_text("preset custom\nviewRings 2147483647").knobs.view_rings, 12);
}

// Unlike a knob, which keeps its earlier value when a bad line follows, these keys are reset by a
// bad word: `framegen` to off, `detected` and `dynamic` to unset, `deviceLost` to false.
TEST(ReadGraphicsText, TheWordValuedKeysFollowTheirOwnRules) {
  EXPECT_EQ(read_graphics_text("detected custom").detected, std::nullopt);
  EXPECT_EQ(read_graphics_text("detected low\ndetected junk").detected, std::nullopt) << "a bad value clears";
  EXPECT_EQ(read_graphics_text("detected medium").detected, Preset::Medium);
  // An unknown upscaler word does not leave the optional empty: it selects Ombrevel, so the field
  // counts as set.
  EXPECT_EQ(read_graphics_text("upscaler junk").upscaler, ov_render::UpscalerKind::Ombrevel);
  EXPECT_EQ(read_graphics_text("upscaler xess").upscaler, ov_render::UpscalerKind::Xess);
  EXPECT_EQ(read_graphics_text("framegen ombrevel4x\nframegen junk").framegen, Framegen::Off);
  EXPECT_EQ(read_graphics_text("framegen dlss6x").framegen, Framegen::Dlss6x);
  EXPECT_EQ(read_graphics_text("dynamic on").dynamic, true);
  EXPECT_EQ(read_graphics_text("dynamic on\ndynamic maybe").dynamic, std::nullopt);
  EXPECT_TRUE(read_graphics_text("deviceLost 1").device_lost);
  // The flag takes `1` and not `true`, although the `shadowFar` knob is written with true and
  // false.
  EXPECT_FALSE(read_graphics_text("deviceLost 1\ndeviceLost true").device_lost);
  // Spaces around the name are trimmed; the double space inside it belongs to the name and stays.
  EXPECT_EQ(read_graphics_text("adapter  AMD Radeon  RX 7600 ").adapter, "AMD Radeon  RX 7600");
  EXPECT_THAT(graphics_text(read_graphics_text("detected custom")), Not(HasSubstr("detected")));
}

// Low has nothing below it and stays Low, yet the loss is still reported, frame generation still
// goes off and the flag is still cleared.
TEST(StepDownAfterLoss, StepsOnePresetDownTurnsFramegenOffAndNamesThePreset) {
  struct Case {
    Preset from, to;
    std::string_view name;
  };
  for (const Case c : {Case{Preset::Ultra, Preset::High, "High"}, Case{Preset::High, Preset::Medium, "Medium"},
                       Case{Preset::Medium, Preset::Low, "Low"}, Case{Preset::Low, Preset::Low, "Low"}}) {
    GraphicsChoice choice = read_graphics_text(
        fmt::format("preset {}\ndeviceLost 1\nframegen ombrevel2x\n", quality::preset_name(c.from)));
    const std::optional<std::string> notice = step_down_after_loss(choice);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, fmt::format("The graphics driver stopped last time: {} now, frame generation off", c.name));
    EXPECT_EQ(choice.preset, c.to);
    EXPECT_EQ(choice.knobs, quality::preset_knobs(c.to));
    EXPECT_EQ(choice.framegen, Framegen::Off);
    EXPECT_FALSE(choice.device_lost);
    // The first call cleared `device_lost`, and that is what stops a second one from going down
    // another preset for the same loss.
    EXPECT_FALSE(step_down_after_loss(choice).has_value()) << "only once";
  }
  GraphicsChoice custom = read_graphics_text("preset custom\nrenderScale 0.3\ndeviceLost 1\n");
  ASSERT_TRUE(step_down_after_loss(custom).has_value());
  EXPECT_EQ(custom.preset, Preset::Custom);
  EXPECT_EQ(custom.knobs.render_scale, 0.3f) << "custom keeps its knobs";
}

// `current` is set to Low so that it differs from the default High in `written`; otherwise a write
// without a request could not be seen.
TEST(WriteGraphics, RunsOnlyWhenRequestedAndKeepsTheWrittenCopyWithoutStorage) {
  GraphicsSettings settings;
  settings.current.preset = Preset::Low;
  write_graphics(settings);
  EXPECT_EQ(settings.written.preset, Preset::High) << "no request, no write";
  settings.write_requested = true;
  write_graphics(settings);
  EXPECT_FALSE(settings.write_requested);
  EXPECT_EQ(settings.written, settings.current);
  EXPECT_TRUE(settings.writes.empty()) << "no storage: memory only";
}

// Follows one read through its states: no slot, a slot without an answer, an answer taken, and
// nothing left to take. On the way High steps down to Medium, and the result is written back
// without the flag, so the next start does not step down again.
TEST(ReadGraphicsFile, ALostDeviceAtHighComesBackAsMediumWithTheNotice) {
  GraphicsSettings settings;
  EXPECT_FALSE(read_graphics_file(settings)) << "nothing queued: not ready";
  blob::ReadBlob slot = blob::ReadBlob::create();
  // The local handle and the one in `settings` share one slot, so completing `slot` below is seen
  // by `read_graphics_file`.
  settings.read.blob = slot;
  EXPECT_FALSE(read_graphics_file(settings));
  const std::string text = "preset high\nframegen ombrevel2x\ndeviceLost 1\nadapter Mesa\n";
  complete_pending(slot, ov_platform::DataResult(std::vector<std::uint8_t>(text.begin(), text.end())));
  EXPECT_TRUE(read_graphics_file(settings));
  EXPECT_TRUE(settings.loaded);
  EXPECT_EQ(settings.current.preset, Preset::Medium);
  EXPECT_EQ(settings.current.framegen, Framegen::Off);
  EXPECT_EQ(settings.current.adapter, "Mesa");
  EXPECT_EQ(settings.device_lost_notice,
            "The graphics driver stopped last time: Medium now, frame generation off");
  EXPECT_FALSE(settings.write_requested) << "written at once";
  EXPECT_EQ(settings.written, settings.current);
  EXPECT_THAT(graphics_text(settings.written), Not(HasSubstr("deviceLost")));
  EXPECT_FALSE(read_graphics_file(settings)) << "taken once";
}

// An answer without data means there is no file, as on a first start. It counts as loaded and must
// not be logged as a failure, so the logger is in place before the read.
TEST(ReadGraphicsFile, NoFileKeepsTheStartValues) {
  ov_platform::testing::CapturingLogger logger;
  GraphicsSettings settings;
  blob::ReadBlob slot = blob::ReadBlob::create();
  settings.read.blob = slot;
  complete_pending(slot, ov_platform::DataResult(std::nullopt));
  EXPECT_TRUE(read_graphics_file(settings));
  EXPECT_TRUE(settings.loaded);
  EXPECT_EQ(settings.current, GraphicsChoice{});
  EXPECT_FALSE(settings.device_lost_notice.has_value());
  EXPECT_TRUE(logger.records().empty());
}


// The low-end flag outranks the device type: a discrete GPU gives High without it and Low with it.
// A CPU device gives Low even without the flag.
TEST(MachinePreset, ByDeviceTypeAndTheLowEndFlag) {
  using ov_render::DeviceType;
  struct Case {
    DeviceType type;
    bool low_end;
    Preset preset;
  };
  for (const Case& c : {Case{DeviceType::DiscreteGpu, false, Preset::High}, Case{DeviceType::Cpu, false, Preset::Low},
                        Case{DeviceType::IntegratedGpu, false, Preset::Medium},
                        Case{DeviceType::VirtualGpu, false, Preset::Medium}, Case{DeviceType::Other, false, Preset::Medium},
                        Case{DeviceType::DiscreteGpu, true, Preset::Low}}) {
    EXPECT_EQ(machine_preset(c.type, c.low_end), c.preset) << static_cast<int>(c.type) << " " << c.low_end;
  }
}

// Settings loaded from a file (or from none when `text` is empty).
GraphicsSettings loaded_settings(const std::string& text) {
  GraphicsSettings settings;
  blob::ReadBlob slot = blob::ReadBlob::create();
  settings.read.blob = slot;
  // An empty `text` stands for a missing file, not for a file of zero bytes.
  complete_pending(slot, text.empty() ? ov_platform::DataResult(std::nullopt)
                                      : ov_platform::DataResult(std::vector<std::uint8_t>(text.begin(), text.end())));
  EXPECT_TRUE(read_graphics_file(settings));
  return settings;
}

// Covers both ways an adapter can be new: there is no file at all, or the file names another GPU.
TEST(CheckAdapter, ANewAdapterTakesTheMachinesDefaultsAndAsksForAProbeOnce) {
  for (const std::string& text : {std::string(), std::string("preset ultra\nframegen ombrevel2x\nadapter Other GPU\n")}) {
    GraphicsSettings settings = loaded_settings(text);
    const GraphicsChoice file = settings.written;
    EXPECT_TRUE(check_adapter(settings, "llvmpipe", ov_render::DeviceType::Cpu, false)) << text;
    EXPECT_EQ(settings.current.preset, Preset::Low);
    EXPECT_EQ(settings.current.knobs, ov_render::clamp_quality(quality::preset_knobs(Preset::Low)));
    EXPECT_EQ(settings.current.framegen, Framegen::Off);
    EXPECT_EQ(settings.current.adapter, "");
    EXPECT_TRUE(settings.probe_requested);
    EXPECT_EQ(settings.written, file) << "the file stays as it was until a probe ends";
    EXPECT_FALSE(settings.write_requested);
    // Cleared by hand, so that the second check would show if it asked for the probe again.
    settings.probe_requested = false;
    EXPECT_FALSE(check_adapter(settings, "llvmpipe", ov_render::DeviceType::Cpu, false)) << "checked once an adapter";
    EXPECT_FALSE(settings.probe_requested);
  }
}

// An adapter's own name wins whatever the preference; the preference picks the wording just for an
// empty name.
TEST(AdapterName, AnAdapterWithoutANameIsNamedByThePreferenceItWasAskedFor) {
  using ov_render::PowerPreference;
  const struct {
    std::string own;
    PowerPreference power;
    std::string_view expected;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", PowerPreference::LowPower, "llvmpipe (LLVM 15.0.6, 256 bits)"},
      {"", PowerPreference::None, "the browser's default GPU"},
      {"", PowerPreference::LowPower, "the browser's power-saving GPU"},
      {"", PowerPreference::HighPerformance, "the browser's fast GPU"},
  };
  for (const auto& c : cases) {
    const ov_render::AdapterInfo adapter{.name = c.own, .power = c.power};
    EXPECT_EQ(adapter_name(adapter), c.expected) << static_cast<int>(c.power);
  }
}

TEST(CheckAdapter, RemembersTheKindOfTheAdapterItMetWhateverTheSettingsDo) {
  GraphicsSettings settings = loaded_settings("preset ultra\nadapter llvmpipe\n");
  EXPECT_EQ(settings.adapter_kind, std::nullopt) << "none before an adapter is met";
  check_adapter(settings, "llvmpipe", ov_render::DeviceType::Cpu, false);
  EXPECT_EQ(settings.adapter_kind, ov_render::DeviceType::Cpu) << "the file's own adapter";
  check_adapter(settings, "GeForce RTX 4070", ov_render::DeviceType::DiscreteGpu, false);
  EXPECT_EQ(settings.adapter_kind, ov_render::DeviceType::DiscreteGpu) << "a new adapter";

  // The state is built by hand because loading a file with `deviceLost 1` steps down and clears
  // the flag.
  GraphicsSettings lost;
  lost.loaded = true;
  lost.current.device_lost = true;
  check_adapter(lost, "Intel Arc", ov_render::DeviceType::IntegratedGpu, false);
  EXPECT_EQ(lost.adapter_kind, ov_render::DeviceType::IntegratedGpu) << "a lost device keeps its settings, not its kind";

  GraphicsSettings unread;
  check_adapter(unread, "llvmpipe", ov_render::DeviceType::Cpu, false);
  EXPECT_EQ(unread.adapter_kind, std::nullopt) << "not before the file is read";
}

// The result tells whether the settings changed, not whether the adapter was looked at: a known
// adapter with its file's values gives false.
TEST(CheckAdapter, TheFilesOwnAdapterKeepsTheFileAndALostDeviceKeepsItsStepDown) {
  GraphicsSettings known = loaded_settings("preset ultra\nadapter llvmpipe\n");
  EXPECT_FALSE(check_adapter(known, "llvmpipe", ov_render::DeviceType::Cpu, false));
  EXPECT_EQ(known.current.preset, Preset::Ultra);
  EXPECT_FALSE(known.probe_requested);
  known.current.preset = Preset::Low;  // changed in memory since; a new adapter check takes the file back
  // Forgetting the adapter seen makes the next check run in full. It returns true this time
  // because `current` goes from Low back to the file's Ultra.
  known.adapter_seen.reset();
  EXPECT_TRUE(check_adapter(known, "llvmpipe", ov_render::DeviceType::Cpu, false));
  EXPECT_EQ(known.current, known.written);

  // A file naming no adapter (a hand-written "preset low") is kept on any adapter.
  GraphicsSettings by_hand = loaded_settings("preset low\n");
  EXPECT_FALSE(check_adapter(by_hand, "llvmpipe", ov_render::DeviceType::Cpu, false));
  EXPECT_EQ(by_hand.current.preset, Preset::Low);
  EXPECT_FALSE(by_hand.probe_requested);
  // Low is also what a CPU device gets by default, so the case above cannot tell the file's value
  // from the machine's. Ultra can.
  GraphicsSettings by_hand_ultra = loaded_settings("preset ultra\n");
  EXPECT_FALSE(check_adapter(by_hand_ultra, "llvmpipe", ov_render::DeviceType::Cpu, false));
  EXPECT_EQ(by_hand_ultra.current.preset, Preset::Ultra);

  GraphicsSettings lost;
  lost.loaded = true;
  lost.current.device_lost = true;
  EXPECT_FALSE(check_adapter(lost, "llvmpipe", ov_render::DeviceType::Cpu, false));
  EXPECT_EQ(lost.current.preset, Preset::High);

  GraphicsSettings unread;
  EXPECT_FALSE(check_adapter(unread, "llvmpipe", ov_render::DeviceType::Cpu, false)) << "not before the file is read";
  // The adapter must not count as seen yet, or the check after the file is read would be skipped
  // as already done.
  EXPECT_FALSE(unread.adapter_seen.has_value());
}

}  // namespace
}  // namespace ov_app
