#include "ov_app/game/voice_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace ov_app::voice {
namespace {

namespace session = online::session;

constexpr std::string_view kRefused =
    "The microphone was refused: allow it in the site\u2019s settings (the icon left of the address), or the "
    "system\u2019s privacy settings";
constexpr std::string_view kUnsupported = "This browser can\u2019t do voice (no WebCodecs audio)";

VoiceMode mode_of(ov_audio::settings::ProximityMode mode) {
  switch (mode) {
    case ov_audio::settings::ProximityMode::Open: return VoiceMode::Open;
    case ov_audio::settings::ProximityMode::Off: return VoiceMode::Off;
    case ov_audio::settings::ProximityMode::Push: break;
  }
  return VoiceMode::Push;
}

// The speaker's knight in the host's current view snapshot (its views are sorted by id).
std::optional<SpeakerPlace> place_of(const play::sim_host::SimHost& host, std::uint32_t id) {
  const ov_sim::view::EntityView* at = ov_sim::view::find_view(host.current.entities, id);
  if (at == nullptr) return std::nullopt;
  // The voice takes the world's muffle and reverb unless the knight's footing says it is slipping, the last of
  // its four flag bytes; a knight or footing the replica does not hold keeps the world's.
  const std::optional<ov_ecs::EntityRef> being = ov_sim::find_entity(host.sim.world, id);
  const auto* footing = being ? being->get<ov_sim::systems::collision::Footing>() : nullptr;
  const bool world = footing == nullptr || !footing->slipping;
  return SpeakerPlace{.x = at->pos[0], .y = at->pos[1], .z = at->pos[2], .bus = world};
}

// Tells the host the voice mode once per connection and whenever it changes.
void announce_mode(online::game::OnlineState& online, VoiceMode mode) {
  session::Session& s = online.session;
  const auto byte = static_cast<std::uint8_t>(mode);
  if (online.voice_mode_sent == byte) return;
  online.voice_mode_sent = byte;
  session::send(s, ov_net::codec::client::SetVoiceMode{byte});
}

void mark_speaking(party::Party& party, const VoiceChat& chat, std::uint32_t player, bool others, double now) {
  for (party::PartyMember& member : party.members) {
    if (member.sim_id == player) {
      member.speaking = others && chat.talking;
      continue;
    }
    member.speaking = std::ranges::any_of(chat.slots, [&](const SpeakerSlot& slot) {
      return slot.in_use && slot.speaker == member.sim_id && now - slot.last_heard < kSpeakingFor;
    });
  }
}

}  // namespace

void voice_frame(GameState& game, double dt) {
  VoiceState& voice = game.online.voice;
  voice.clock += dt;
  online::game::OnlineState* online = game.online.state.get();
  if (online == nullptr) {
    if (voice.online) {
      stop_voice(voice.chat);
      voice.online = false;
      voice.status = kNoReport;
    }
    if (!voice.mic_test) {
      // The microphone test ended offline: its capture stops with it.
      if (voice.chat.capture) {
        stop_voice(voice.chat);
        voice.status = kNoReport;
      }
      game.play.hud.voice_active = voice.chat.talking;
      return;
    }
  }

  const ov_audio::settings::AudioSettings& settings = game.sound.settings;
  VoiceInputs in;
  in.input_device = settings.input;
  in.mode = mode_of(settings.proximity);
  in.threshold = settings.threshold;
  in.push_held = game.controls.presses.talk_held;
  in.mic_test = voice.mic_test;
  in.frame_step = dt;
  in.now = voice.clock;
  in.channels = game.sound.ends.chat;

  session::Session* s = nullptr;
  party::Party* party = nullptr;
  std::uint32_t player = 0;
  if (online != nullptr) {
    voice.online = true;
    s = &online->session;
    std::ranges::move(s->voice_in, std::back_inserter(voice.chat.inbox));
    s->voice_in.clear();
    auto& host = game.play_world.resource_mut<play::sim_host::SimHost>();
    party = &game.play_world.resource_mut<party::Party>();
    player = host.player;
    const bool live = s->state == session::SessionState::Live;
    if (live) announce_mode(*online, in.mode);
    in.in_game = live;
    in.others_present =
        live && std::ranges::any_of(party->members, [&](const party::PartyMember& m) { return m.sim_id != player; });
    in.now = online->clock;  // the clock that stamps the frames' arrivals
    in.position_of = [&host](std::uint32_t id) { return place_of(host, id); };
    in.volume_of = [party](std::uint32_t id) { return party::voice_gain(*party, id); };
  }

  const std::uint8_t status = tick_voice(voice.chat, in, s);
  if (status != kNoReport) {
    voice.status = status;
    if (status == 2) game.play.hud.feed.push(std::string(kRefused), 0);
    if (status == 4) game.play.hud.feed.push(std::string(kUnsupported), 0);
  }
  if (party != nullptr) mark_speaking(*party, voice.chat, player, in.others_present, in.now);
  // The HUD's microphone mark: the player's voice goes out to others or to the settings' microphone test.
  game.play.hud.voice_active = voice.chat.talking;
}

}  // namespace ov_app::voice
