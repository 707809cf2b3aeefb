/*
 * Tests the output path from the bottom up: sample conversion, the data callback, then the whole
 * output thread. The lower tests call the functions directly and compare exact samples, while the
 * `RunOutput` ones start a real thread on a scripted library that records the streams it builds.
 * `AudioOut::start` returns once the first open has succeeded or failed, so its result can be
 * checked at once. Later commands and device errors are handled on the thread, so those checks
 * wait on a condition first.
 */
#include "ov_devices/audio/native.hpp"

#include "ov_devices/testing/scripted_audio.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_platform::audio::native {
namespace {

using testing::ScriptedAudio;

TEST(ConvertSample, ScalesByPowersOfTwoClampsAndMapsNaNToSilence) {
  struct Row {
    float v;
    // 64 bits hold both the lowest i32 and the highest u32, so one row type serves all six
    // formats.
    std::int64_t i8, i16, i32, u8, u16, u32;
  };
  // Unsigned results are the signed ones moved up by half the range: -0.3 * 128 = -38.4 gives -38
  // for i8, and 128 - 38 = 90 for u8. Full scale 1.0 would be 128 for i8, one past its range,
  // hence the clamp to 127. NaN lands on the midpoint, which is 0 for signed and 128 for u8.
  const Row rows[] = {
      {1.0f, 127, 32767, 2147483647, 255, 65535, 4294967295},
      {-1.0f, -128, -32768, -2147483647 - 1, 0, 0, 0},
      {-0.3f, -38, -9830, -644245120, 90, 22938, 1503238528},  // -0.3f is -0.300000012,
      {NAN, 0, 0, 0, 128, 32768, 2147483648},
      {3.0f, 127, 32767, 2147483647, 255, 65535, 4294967295},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(convert_sample<std::int8_t>(r.v), r.i8) << r.v;
    EXPECT_EQ(convert_sample<std::int16_t>(r.v), r.i16) << r.v;
    EXPECT_EQ(convert_sample<std::int32_t>(r.v), r.i32) << r.v;
    EXPECT_EQ(convert_sample<std::uint8_t>(r.v), r.u8) << r.v;
    EXPECT_EQ(convert_sample<std::uint16_t>(r.v), r.u16) << r.v;
    EXPECT_EQ(convert_sample<std::uint32_t>(r.v), r.u32) << r.v;
  }
  // Floats pass unchanged, beyond ±1 too.
  EXPECT_EQ(convert_sample<float>(1.5f), 1.5f);
  EXPECT_EQ(convert_sample<double>(-2.25f), -2.25);
}

TEST(WriteFrames, SpreadsOnlyLeftAndRightAndDownmixesForMono) {
  const std::vector<float> stereo{1.0f, -1.0f, 0.5f, 0.25f};
  std::vector<std::uint8_t> six(12);
  write_frames<std::uint8_t>(six, stereo, 6);
  EXPECT_EQ(six, (std::vector<std::uint8_t>{255, 0, 128, 128, 128, 128, 192, 160, 128, 128, 128, 128}));
  std::vector<std::int16_t> mono(2);
  write_frames<std::int16_t>(mono, stereo, 1);
  EXPECT_EQ(mono, (std::vector<std::int16_t>{0, 12288}));
}

TEST(BuildStreamForFormat, RefusesTheFormatsItCannotWrite) {
  ScriptedAudio audio;
  for (const SampleFormat f : {SampleFormat::I24, SampleFormat::I64, SampleFormat::U24, SampleFormat::U64}) {
    auto [sender, receiver] = make_channel<AudioCommand>();
    const auto built = build_stream_for_format(audio, DeviceInfo{"x", true, 0}, StreamConfig{}, f,
                                               make_render_handle(nullptr), sender);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), fmt::format("sample format {} not supported", format_name(f)));
  }
  // The format is turned down before the backend is asked, so no stream was built.
  EXPECT_EQ(audio.built(), 0u);
}

// A render function writing a constant pair and counting its calls.
struct Constant {
  float left = 0.5f;
  float right = -0.25f;
  // Shared, so the copies held by the render functions count into the same number the test reads.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  RenderFn fn() {
    return [l = left, r = right, calls = calls](std::span<float> out, std::uint32_t) {
      ++*calls;
      for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        out[i] = l;
        out[i + 1] = r;
      }
    };
  }
};

TEST(OutputCallback, ZeroChannelsCountAsOneAndABusyRendererPlaysSilence) {
  Constant constant;
  const RenderHandle handle = make_render_handle(constant.fn());
  OutputCallback mono(handle, 0, 48000);
  EXPECT_EQ(mono.channels(), 1u);
  std::vector<float> buffer(4, 9.0f);
  mono.on_data<float>(buffer);
  // The mean of the constant pair, (0.5 - 0.25) / 2 = 0.125.
  EXPECT_EQ(buffer, (std::vector<float>(4, 0.125f)));
  {
    // Holding the renderer's mutex here stands for a mix being changed elsewhere. The callback
    // must neither wait for it nor leave the old 7s in the buffer: it writes the u8 midpoint, and
    // the call count below stays at 1.
    std::lock_guard held(handle->mutex);
    std::vector<std::uint8_t> silent(4, 7);
    OutputCallback(handle, 2, 48000).on_data<std::uint8_t>(silent);
    EXPECT_EQ(silent, (std::vector<std::uint8_t>(4, 128)));
  }
  EXPECT_EQ(*constant.calls, 1);
  std::vector<float> none;
  mono.on_data<float>(none);  // the render runs for 0 frames too
  EXPECT_EQ(*constant.calls, 2);
}

TEST(OutputCallback, TapsTheEchoReferenceInBlocksOfUpTo256WhileActive) {
  EchoReference& echo = EchoReference::get_or_create();
  // The reference is shared beyond this test, so blocks left in it would spoil the counts below.
  while (echo.try_recv()) {
  }
  Constant constant;
  OutputCallback callback(make_render_handle(constant.fn()), 2, 44100);
  const auto blocks = [&](std::size_t frames) {
    std::vector<float> buffer(2 * frames);
    callback.on_data<float>(buffer);
    std::vector<std::uint16_t> lens;
    while (auto b = echo.try_recv()) {
      lens.push_back(b->len);
      EXPECT_FLOAT_EQ(b->samples[0], 0.125f);
    }
    return lens;
  };
  // While inactive, the callback queues nothing and leaves the published rate alone, so 48000
  // survives although the stream runs at 44100.
  echo.active = false;
  echo.sample_rate = 48000;
  EXPECT_TRUE(blocks(1000).empty());
  EXPECT_EQ(echo.sample_rate.load(), 48000u);
  echo.active = true;
  // 1000 frames split as 3 * 256 + 232. An exact multiple such as 512 ends without an empty block.
  EXPECT_EQ(blocks(1000), (std::vector<std::uint16_t>{256, 256, 256, 232}));
  EXPECT_EQ(blocks(512), (std::vector<std::uint16_t>{256, 256}));
  // A wrong rate is planted to show that a buffer of 0 frames still publishes the stream's rate
  // while queuing no block.
  echo.sample_rate = 1;
  EXPECT_TRUE(blocks(0).empty());
  EXPECT_EQ(echo.sample_rate.load(), 44100u);
  // A full reference drops new blocks; the output is unaffected.
  for (std::size_t i = 0; i < EchoReference::kCapacity; ++i) ASSERT_TRUE(echo.try_send(SampleBlock{1, {}}));
  // 300 frames would make two blocks, 256 and 44, and neither finds room.
  std::vector<float> buffer(2 * 300);
  callback.on_data<float>(buffer);
  EXPECT_EQ(buffer[0], 0.5f);
  std::size_t queued = 0;
  while (echo.try_recv()) ++queued;
  EXPECT_EQ(queued, EchoReference::kCapacity);
  // Switched off again so that later callbacks in this process don't tap into it.
  echo.active = false;
}

// An output thread on a scripted audio library.
struct Output {
  std::shared_ptr<ScriptedAudio> audio = std::make_shared<ScriptedAudio>();
  Constant constant;

  Output() {
    audio->add({"Speakers", true, DeviceSpec{2, 48000, SampleFormat::F32, 512}});
    audio->add({"Headset", true, DeviceSpec{1, 44100, SampleFormat::I16, 256}});
    audio->add({"Microphone", false, DeviceSpec{1, 48000, SampleFormat::F32, 256}});
    audio->set_default("Speakers");
  }
  // Tests declare the `Output` before the `AudioOut`, so the latter is destroyed first and its
  // thread must have ended by now.
  ~Output() { EXPECT_TRUE(testing::tracked_threads_ended()); }
  std::expected<AudioOut, AudioOutError> start(std::optional<std::string> device) {
    return AudioOut::start(std::move(device), constant.fn(), audio, &testing::start_tracked_thread);
  }
};

TEST(RunOutput, OpensTheChosenDeviceByItsIdWhateverTheCaseOfItsHost) {
  for (const char* id : {"sdl:Headset", "SDL:Headset", "Sdl:Headset"}) {
    Output o;
    auto out = o.start(std::string(id));
    ASSERT_TRUE(out) << id;
    EXPECT_FALSE(out->device_missing());
    const ScriptedAudio::Built b = o.audio->describe(0);
    EXPECT_EQ(b.device, "Headset");
    EXPECT_EQ(b.config.channels, 1);
    EXPECT_EQ(b.config.rate, 44100u);
    // Channels, rate and format follow the device, but the buffer is the fixed 1024, not the
    // headset's own 256.
    EXPECT_EQ(b.config.buffer_frames, 1024u);
    EXPECT_EQ(b.format, SampleFormat::I16);
    EXPECT_TRUE(b.playing);
  }
}

TEST(RunOutput, AMissingOrForeignIdPlaysOnTheDefaultAndIsLookedForAgainWhenAskedFor) {
  // "Speakers" names an existing device yet has no host part, and "sdl:headset" differs from the
  // listed name in case, so both count as missing.
  for (const char* id : {"sdl:Gone", "wasapi:{0.0.0.00000000}.{d2b1}", "Speakers", "sdl:headset"}) {
    Output o;
    auto out = o.start(std::string(id));
    ASSERT_TRUE(out) << id;
    EXPECT_TRUE(out->device_missing()) << id;
    EXPECT_EQ(o.audio->describe(0).device, "Speakers");
    EXPECT_EQ(out->chosen_device(), std::optional<std::string>(id));
    out->set_device(std::string(id));  // the same id, sent again while missing
    ASSERT_TRUE(o.audio->wait_for([&] { return o.audio->built() == 2 && o.audio->describe(1).playing; }));
    EXPECT_FALSE(o.audio->describe(0).open);
    out->set_device(std::nullopt);
    ASSERT_TRUE(o.audio->wait_for([&] { return o.audio->built() == 3 && o.audio->describe(2).playing; }));
    EXPECT_FALSE(out->device_missing());
  }
}

// A missing id falls back to the default, but an id that finds a capture device is an error even
// though "Speakers" could play.
TEST(RunOutput, FirstOpenFailuresEndTheThreadWithTheirText) {
  struct Case {
    const char* name;
    std::optional<std::string> device;
    std::optional<std::string> default_device;
    const char* text;
  };
  const Case cases[] = {
      {"an input chosen by id", "sdl:Microphone", "Speakers", "Device does not support output"},
      {"no default device", std::nullopt, std::nullopt, "no output device"},
      {"a missing id and no default", "sdl:Gone", std::nullopt, "no output device"},
  };
  for (const Case& c : cases) {
    Output o;
    o.audio->set_default(c.default_device);
    auto out = o.start(c.device);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(to_string(out.error()), fmt::format("audio output: {}", c.text)) << c.name;
  }
  // This one has a working default device, so the failure comes from the thread starter alone.
  Output refused;
  auto out = AudioOut::start(std::nullopt, nullptr, refused.audio, &refuse_thread);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text, "Resource temporarily unavailable");
}

TEST(RunOutput, ADeviceRefusingA1024FrameBufferPlaysWithItsDefault) {
  Output o;
  o.audio->refuse_fixed_buffer(true);
  auto out = o.start(std::nullopt);
  ASSERT_TRUE(out);
  // The refused attempt with 1024 frames isn't counted as built; the one that worked uses the 512
  // of "Speakers".
  EXPECT_EQ(o.audio->built(), 1u);
  EXPECT_EQ(o.audio->describe(0).config.buffer_frames, 512u);
}

TEST(RunOutput, AVanishedDeviceAsksForOneReopenAndAFailedReopenStaysSilentUntilTheNextCommand) {
  Output o;
  auto out = o.start(std::string("sdl:Headset"));
  ASSERT_TRUE(out);
  // Removed before the error is reported, because the reopen looks the id up again and would
  // otherwise find the headset.
  o.audio->remove("Headset");
  // Three reports of the same loss must lead to one reopen, so the count stops at 2.
  for (int i = 0; i < 3; ++i) o.audio->report(0, StreamError{true, "gone"});
  ASSERT_TRUE(o.audio->wait_for([&] { return o.audio->built() == 2 && o.audio->describe(1).playing; }));
  EXPECT_EQ(o.audio->describe(1).device, "Speakers");
  EXPECT_TRUE(out->device_missing());
  // Other errors leave the stream playing.
  o.audio->report(1, StreamError{false, "underrun"});
  // With no output left, the reopen fails and nothing is held.
  o.audio->remove("Speakers");
  o.audio->set_default(std::nullopt);
  o.audio->report(1, StreamError{true, "gone"});
  ASSERT_TRUE(o.audio->wait_for([&] { return o.audio->live_streams() == 0; }));
  EXPECT_EQ(o.audio->built(), 2u);
  // The data callback of the played stream renders the mix.
  const std::vector<float> frames = o.audio->fill(0, 4);
  // Stream 0 was the headset's, mono i16, so a sample is 0.125 * 32768 = 4096, given back as a
  // float without scaling.
  EXPECT_EQ(frames, std::vector<float>(4, static_cast<float>(convert_sample<std::int16_t>(0.125f))));
  // Stop while silent ends the thread without opening anything.
  out = std::unexpected(AudioOutError{});
  // Assigning the error destroyed the `AudioOut`, which stops its thread even with no stream open.
  EXPECT_TRUE(testing::tracked_threads_ended());
  EXPECT_EQ(o.audio->built(), 2u);
}

TEST(DeviceIds, ReadTheHostWithoutCaseAndTheNameByteForByte) {
  EXPECT_EQ(endpoint_of("sdl:OvA"), std::optional<std::string_view>("OvA"));
  // The id is split at the first colon, so a device name may contain more of them.
  EXPECT_EQ(endpoint_of("SDL:a:b"), std::optional<std::string_view>("a:b"));
  EXPECT_EQ(endpoint_of("wasapi:OvA"), std::nullopt);
  EXPECT_EQ(endpoint_of("OvA"), std::nullopt);
  EXPECT_EQ(device_id("Built-in Audio"), "sdl:Built-in Audio");
}

}  // namespace
}  // namespace ov_platform::audio::native
