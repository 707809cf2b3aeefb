/*
 * Builds fixed sample messages for both directions, along with the world rules they share.
 * sample_rules() goes into the welcome, the options and the hello, so changing one rule changes
 * all three. Nothing here depends on time or chance, so repeated calls build the same values. Both
 * lists hold variants, filled in a fixed order.
 */
#include "ov_net/testing/samples.hpp"

namespace ov_net::testing {

using namespace ov_net::codec;

WorldRules sample_rules() {
  WorldRules r;
  r.type = GameType::Exploration;
  r.preset = Preset::Custom;
  r.wave_growth = WaveGrowth::Steep;
  r.density = Density::Dense;
  r.comeback = Comeback::Never;
  r.respawn = Respawn::Never;
  r.after_defeat = AfterDefeat::End;
  r.joining = Joining::BetweenWaves;
  r.kicks = Kicks::Vote;
  r.pausing = Pausing::None;
  r.time_of_day = TimeOfDay::Night;
  r.day_length = DayLength::Long;
  r.weather = WeatherRule::Rainy;
  r.enemy_health = 150;
  r.enemy_damage = 80;
  r.max_alive = 40;
  r.first_wave_delay = 30;
  r.wave_break = 20;
  r.start_wave = 1;
  r.end_wave = 25;
  r.bleed_out = 45;
  r.revive_health = 50;
  r.respawn_wait = 10;
  r.mana_regen = 100;
  r.level_min = 1;
  r.level_max = 60;
  // The switches are single flags joined into one value; those not named here stay off.
  r.switches = kRevives | kHorses | kChat | kWeaponSword | kWeaponMagic;
  return r;
}

std::vector<ServerMessage> sample_server_messages() {
  // 70000 is past 65535, so a reader or writer that narrowed it to 16 bits would change it.
  host::SettingsRecord info{"Vale of Ashford", "hosted by Wren", 3, 250, 5, "a quiet world", 2, std::pair(7u, 70000u),
                  "Ashford"};
  host::Welcome welcome;
  welcome.member_id = 42;
  welcome.world_version = "Wren";
  // Copied, not moved, because the Settings message below is built from the same record.
  welcome.settings = info;
  welcome.flag = true;
  // The two escapes are one UTF-8 character, so the text has 9 characters but 10 bytes, and a
  // length counted in characters would be wrong. The second escape ends at the s, which is no hex
  // digit.
  welcome.text128 = "s\xC3\xA9ssion-1";
  welcome.rules = sample_rules();
  welcome.named = host::WelcomeNamed{"Brann", "Brann of the Ford", 1};
  welcome.texts = host::WelcomeTexts{"team", "the long text"};
  // 0xFFFFFFFF is the largest 32-bit value.
  welcome.fixed = host::WelcomeFixed{{1, 0xFFFFFFFFu, 12345}, "fixed"};

  std::vector<ServerMessage> out;
  // The alternative is chosen by position, so Welcome has to stay first in ServerMessage. The move
  // leaves welcome unfit for further use, while info is still intact.
  out.emplace_back(std::in_place_index<0>, std::move(welcome));
  out.emplace_back(host::Settings{info});
  out.emplace_back(host::OptionalId{9});
  // One member has its optional fields set and the other has them empty, so both forms are
  // covered.
  out.emplace_back(host::Roster{{host::MemberEntry{1, "Wren", 7, "host", 3, "x"}, host::MemberEntry{2, "Brann", 0, std::nullopt,
                                                                                   std::nullopt, ""}}});
  out.emplace_back(host::SnapshotPart{300, 5, 6, 1, 3, {1, 2, 3, 4, 5}});
  out.emplace_back(host::Pong{77});
  out.emplace_back(host::Refused{13, "a notice", host::TitledText{"Title", "body"}, 5});
  // The title is absent here and present in Refused above, which covers both forms of TitledText.
  out.emplace_back(host::Removed{"text", host::TitledText{std::nullopt, "untitled"}, 2});
  out.emplace_back(host::Vote{host::IdGroup{3, "a", "b", {1, 2, 3}, {}, 9, 1000}});
  out.emplace_back(host::Closed{3, "switch", true});
  out.emplace_back(host::Notice{"ten"});
  out.emplace_back(host::Chat{5, "Brann", std::string("well met")});
  // The last character takes three bytes in UTF-8, which makes 8 characters and 10 bytes.
  out.emplace_back(host::Text{"twelve \xE2\x82\xAC"});
  out.emplace_back(host::Options{sample_rules()});
  out.emplace_back(host::Held{host::MemberName{8, "Ysolde"}});
  // Four different bytes, so a mix-up in byte order would show.
  out.emplace_back(host::PauseCooldown{0xA1B2C3D4u});
  out.emplace_back(host::AwayTooLong{});
  out.emplace_back(host::Voice{4, 65000, Bytes(160, 0x5A)});
  return out;
}

std::vector<ClientMessage> sample_client_messages() {
  InputRecord record;
  // The decimal points matter: 64 / 127 in integers would be 0.
  record.sticks = {64.0 / 127.0, -1.0};
  // Both values are exact in binary even at float width, so narrowing them does not change them.
  record.values = {0.25, -3.5};
  record.buttons[2] = true;
  record.buttons[13] = true;
  // Needs 37 bits, so cutting it to 32 would show.
  record.number = 123456789012ull;
  record.command = Command{.tag = 9, .bytes = {4, 0, 0}, .flag = true};
  record.pair = InputPair{17, 2};

  std::vector<ClientMessage> out;
  out.emplace_back(client::Hello{kProtocolVersion, "knight-1", Secret("sample-pass"), "eu",
                        client::WorldSetup{"Ashford", 2, sample_rules()}});
  client::Input input;
  input.tick = 1000;
  input.replica = 990;
  // A filled record next to a default one covers both the set and the unset fields. The list
  // copies record.
  input.records = std::vector<InputRecord>{record, InputRecord{}};
  out.emplace_back(std::move(input));
  out.emplace_back(client::Ping{12});
  out.emplace_back(client::Say{"hello there"});
  out.emplace_back(client::Quick{3, F32Pair{1.5f, -20.25f}});
  out.emplace_back(client::PauseWish{true, false});
  out.emplace_back(client::ResumeWorld{});
  out.emplace_back(client::PauseRule{7});
  out.emplace_back(client::NeverSent{8});
  out.emplace_back(client::Kick{900});
  out.emplace_back(client::VoteOut{100000});
  out.emplace_back(client::CastVote{11});
  out.emplace_back(client::EndGame{});
  out.emplace_back(client::Leave{});
  out.emplace_back(client::Listed{14});
  out.emplace_back(client::Speak{513, Bytes(200, 0x33)});
  out.emplace_back(client::SetVoiceMode{16});
  out.emplace_back(client::Act{client::ActNumber{44, 254}});
  return out;
}

}  // namespace ov_net::testing
