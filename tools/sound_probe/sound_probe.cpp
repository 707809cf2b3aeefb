// sound_probe <wav>: plays one second of the audio engine through SDL's disk audio driver and writes what the
// driver wrote as a 16-bit stereo WAV file a person can listen to: a 1 kHz voice-chat stream from a speaker
// standing to the listener's right, over a 440 Hz bell of the test recipes in the middle.
// sound_probe --cue N <wav>: renders cue N of the game's cue synthesiser (seed as the first the mixer client
// stamps, flat, in the middle, at unity gain), through the mixer without a device, for its length and
// half a second more, and writes it as such a WAV file.
// sound_probe --events <script> <wav>: game events through the play view's sound cues and the mixer, without
// a device. Each script line is a time in seconds and an event: "hit" (the player's blow), "step" (the
// knight's footfall on grass), "bells" (one strike), "voice" (the player going down: its cue and its voice
// line); '#' starts a comment. The events of a time reach the cues in the first 128-frame sub-block that
// starts at or after it.
// sound_probe --scape <wav>: 30 s of the soundscape through the mixer without a device: a rainy night in a
// forest, with a lightning strike 150 m away at 10 s (its crack comes 150 / 343 s later).
// sound_probe --walk <wav>: a knight's four-second walk through the sample town as the game hears it (its feet
// through the footstep cues, the town through the sound presenter), rendered without a device.
#include "ov_app/sound/cues.hpp"
#include "ov_app/sound_files/steps.hpp"
#ifdef OV_SOUND_WALK
#include "ov_app/testing/sound_walk.hpp"
#endif
#include "ov_audio/cues.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/mixer_client.hpp"
#include "ov_audio/places.hpp"
#include "ov_audio/scape/soundscape.hpp"
#include "ov_audio/testing/recipes.hpp"
#include "ov_devices/audio.hpp"
#include "ov_sim/empty_world.hpp"

#include "support/wav_file.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::uint32_t kRate = 48000;

// Renders one cue offline: the mixer's own render, in device buffers of 480 frames.
int probe_cue(int cue, const std::filesystem::path& wav) {
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::cues::synthesise_cue);
  ov_audio::mixer_client::MixerClient client(ends.ring, ends.shared);
  client.enabled = true;
  ov_audio::ring::PlayCommand command;
  command.bus = 0;
  client.send(static_cast<std::uint8_t>(cue), command);
  std::vector<float> stereo(2 * 480);
  mixer->render(stereo, kRate);  // the voice starts and its length is known
  std::uint32_t longest = 0;
  for (std::size_t i = 0; i < ov_audio::mixer::kSlots; ++i) {
    const auto& slot = mixer->slot(i);
    if (slot.active) longest = std::max(longest, slot.length);
  }
  const std::size_t frames = std::max<std::size_t>(longest, 480) + kRate / 2;
  stereo.resize(2 * ((frames + 479) / 480 * 480));
  for (std::size_t at = 480; 2 * at < stereo.size(); at += 480) {
    mixer->render(std::span<float>(stereo.data() + 2 * at, 960), kRate);
  }
  if (!ov_tools::write_wav(wav, stereo, kRate)) {
    std::fprintf(stderr, "sound_probe: %s can't be written\n", wav.c_str());
    return 1;
  }
  std::printf("%s: cue %d, %zu frames\n", wav.c_str(), cue, stereo.size() / 2);
  return 0;
}

// Game events through the cue pass and the mixer, offline.
int probe_events(const std::filesystem::path& script, const std::filesystem::path& wav) {
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "sound_probe: %s can't be read\n", script.c_str());
    return 1;
  }
  struct Scripted {
    double time = 0.0;
    std::string what;
  };
  std::vector<Scripted> events;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    Scripted e;
    if (!(words >> e.time >> e.what)) continue;
    if (e.what != "hit" && e.what != "step" && e.what != "bells" && e.what != "voice") {
      std::fprintf(stderr, "sound_probe: unknown event %s\n", e.what.c_str());
      return 2;
    }
    events.push_back(e);
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  ov_app::sound_files::SoundState state;
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::cues::synthesise_cue);
  state.ends = ends;
  state.sender.emplace(ends.ring, ends.shared);
  state.sender->enabled = true;
  constexpr std::uint32_t kPlayer = 1;
  ov_sim::view::EntityView me;
  me.id = kPlayer;
  me.health = {100.0, 100.0};
  const std::vector<ov_sim::view::EntityView> views{me};
  constexpr std::size_t kSub = 128;
  const double last = events.empty() ? 0.0 : events.back().time;
  const std::size_t frames = (static_cast<std::size_t>((last + 3.0) * kRate) + kSub - 1) / kSub * kSub;
  std::vector<float> stereo(2 * frames);
  std::size_t next = 0;
  std::vector<ov_app::sound::CueEvent> cues;
  const ov_sim::EmptyWorld plain;
  for (std::size_t at = 0; at < frames; at += kSub) {
    const double now = static_cast<double>(at) / kRate;
    cues.clear();
    while (next < events.size() && events[next].time <= now) {
      const std::string& what = events[next++].what;
      if (what == "step") {
        // The knight standing on the plain puts a foot down: its soft step, cue 18, at the listener.
        const ov_app::sound::Footfall foot{{0.0, 0.0, 0.0}, 0.0, ov_app::sound::kOwnKnight};
        ov_app::sound::footstep_cues(state, std::span(&foot, 1), plain, {0.0, 0.0, 0.0});
        continue;
      }
      ov_app::sound::CueEvent e;
      e.subject = kPlayer;
      if (what == "hit") {
        e.kind = 5;
        e.value = 30.0;
        e.second = 99;
      } else if (what == "bells") {
        e.kind = 83;
      } else {
        e.kind = 31;
      }
      cues.push_back(e);
    }
    if (!cues.empty()) ov_app::sound::play_cues(state, kPlayer, std::span<const ov_app::sound::CueEvent>(cues), views);
    mixer->render(std::span<float>(stereo.data() + 2 * at, 2 * kSub), kRate);
  }
  if (!ov_tools::write_wav(wav, stereo, kRate)) {
    std::fprintf(stderr, "sound_probe: %s can't be written\n", wav.c_str());
    return 1;
  }
  std::printf("%s: %zu events, %zu frames, %u requests dropped\n", wav.c_str(), events.size(), frames,
              state.sender->dropped());
  return 0;
}

// The soundscape offline: a frame of 1/60 s renders 800 frames after the soundscape's step.
int probe_scape(const std::filesystem::path& wav) {
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::cues::synthesise_cue);
  ov_audio::mixer_client::MixerClient client(ends.ring, ends.shared);
  client.enabled = true;
  ov_audio::scape::SoundscapeState state = ov_audio::scape::SoundscapeState::make();
  ov_audio::scape::ListenerRecord listener;
  listener.daylight = 0.0f;
  listener.rain = 0.7f;
  listener.tree_cover = 0.6f;
  listener.wind = 0.3;
  listener.gust = 0.1;
  listener.wind_open = 0.45;
  listener.gust_open = 0.15;
  ov_audio::scape::SceneRecord scene;
  scene.has_mix = true;
  scene.mix = ov_audio::places::default_mix();
  ov_audio::distance::blend_mix(ov_audio::places::place_kind("forest"), scene.mix, 1.0f);
  const std::array<double, 1> strike{150.0};
  constexpr std::size_t kFrame = 800;
  std::vector<float> stereo(2 * kRate * 30);
  for (std::size_t at = 0; at < stereo.size() / 2; at += kFrame) {
    listener.now = static_cast<double>(at) / kRate;
    listener.dt = static_cast<double>(kFrame) / kRate;
    scene.thunder = at == 10 * kRate ? std::span<const double>(strike) : std::span<const double>();
    ov_audio::scape::update_soundscape(state, listener, scene, client);
    mixer->render(std::span<float>(stereo.data() + 2 * at, 2 * kFrame), kRate);
  }
  if (!ov_tools::write_wav(wav, stereo, kRate)) {
    std::fprintf(stderr, "sound_probe: %s can't be written\n", wav.c_str());
    return 1;
  }
  std::printf("%s: a rainy night in a forest, a strike at 150 m at 10 s, %zu frames\n", wav.c_str(), stereo.size() / 2);
  return 0;
}

#ifdef OV_SOUND_WALK
// The sample town's walk, as its test hears it.
int probe_walk(const std::filesystem::path& wav) {
  const ov_app::testing::WalkSound walk = ov_app::testing::walk_sample_town(4.0);
  if (!ov_tools::write_wav(wav, walk.stereo, ov_app::testing::kWalkRate)) {
    std::fprintf(stderr, "sound_probe: %s can't be written\n", wav.c_str());
    return 1;
  }
  std::printf("%s: %.1f m walked, %zu feet put down, %zu voices started, %u requests dropped\n", wav.c_str(),
              walk.walked, walk.steps.size(), walk.started.size(), walk.dropped);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--scape") return probe_scape(argv[2]);
#ifdef OV_SOUND_WALK
  if (argc == 3 && std::string_view(argv[1]) == "--walk") return probe_walk(argv[2]);
#endif
  if (argc == 4 && std::string_view(argv[1]) == "--events") return probe_events(argv[2], argv[3]);
  if (argc == 4 && std::string_view(argv[1]) == "--cue") {
    const int cue = std::atoi(argv[2]);
    if (cue < 0 || cue > 255) {
      std::fprintf(stderr, "sound_probe: a cue is 0 to 255\n");
      return 2;
    }
    return probe_cue(cue, argv[3]);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_probe <wav> | sound_probe --cue N <wav> | sound_probe --scape <wav> | "
                 "sound_probe --events <script> <wav> | sound_probe --walk <wav>\n");
    return 2;
  }
  const std::filesystem::path wav = argv[1];
  const std::filesystem::path raw =
      std::filesystem::temp_directory_path() / fmt::format("sound_probe_{}.raw", ::getpid());
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::testing::test_recipe);
  ov_audio::mixer_client::MixerClient client(ends.ring, ends.shared);
  client.enabled = true;
  ov_audio::ring::PlayCommand bell;
  bell.params = ov_audio::testing::tone(440.0f, 1.0f, 0.2f, ov_audio::testing::kind_bell);
  client.send(10, bell);
  ov_audio::voice_chat::VoiceChatStream& speaker = (*ends.chat)[0];
  speaker.position[0].store(5.0);  // 5 m to the right of a listener looking along -z

  std::shared_ptr<ov_audio::mixer::Mixer> owned(std::move(mixer));
  auto out = ov_platform::audio::AudioOut::start(
      std::nullopt, [owned](std::span<float> stereo, std::uint32_t rate) { owned->render(stereo, rate); });
  if (!out) {
    std::fprintf(stderr, "%s\n", to_string(out.error()).c_str());
    return 1;
  }
  // The speaker's samples are written as the playback side would, ahead of the mixer but within its ring.
  std::uint64_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    std::vector<float> block(2400);
    for (float& s : block) {
      s = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(written) / kRate));
      ++written;
    }
    const std::size_t taken = speaker.write_samples(block);
    written -= block.size() - taken;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  out = std::unexpected(ov_platform::audio::AudioOutError{});
  // The output thread closes the stream, then lets go of the render function (and with it of the mixer);
  // SDL keeps some of its audio state until SDL_Quit.
  while (owned.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  SDL_Quit();

  std::ifstream in(raw, std::ios::binary);
  std::vector<float> stereo;
  float v = 0.0f;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) stereo.push_back(v);
  std::filesystem::remove(raw);
  if (stereo.empty() || !ov_tools::write_wav(wav, stereo, kRate)) {
    std::fprintf(stderr, "sound_probe: nothing was played\n");
    return 1;
  }
  std::printf("%s: %zu frames\n", wav.c_str(), stereo.size() / 2);
  return 0;
}
