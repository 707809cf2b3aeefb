// Writes seed inputs for live_host_fuzz: plays of two or more members in the form the target reads, each
// reaching a part of the host's handling of a game's members: chat, quick messages and voice relayed to the
// others; input records coming faster than the ticks take them; more Acts between two ticks than the host
// applies; a pause held and resumed; a Waves game; and the same on the sample world's realm.
//   make_live_host_seeds <folder>
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame/lane.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace codec = ov_net::codec;

struct Seed {
  std::string name;
  std::uint8_t head = 0;  // members less two, bit 3 the realm, the high four bits the messages a tick less one
  std::vector<std::pair<std::uint8_t, codec::ClientMessage>> messages;
};

std::uint8_t head_of(std::uint8_t members, bool realm, std::uint8_t per_tick) {
  return static_cast<std::uint8_t>((members - 2) | (realm ? 8 : 0) | (per_tick - 1) << 4);
}

codec::ClientMessage hello(std::string pass) {
  codec::client::Hello h;
  h.pass = codec::Secret(std::move(pass));
  return h;
}

// An input message of `tick` with the records of it and the three ticks before, walking and turning.
codec::ClientMessage input(std::uint32_t tick, bool swing) {
  std::vector<codec::InputRecord> records;
  for (std::uint32_t back = 0; back < 4; ++back) {
    codec::InputRecord record;
    record.sticks = {0.0, 1.0};
    record.values = {0.1 * back, 0.0};
    record.buttons[5] = swing && back == 0;
    record.buttons[6] = swing && back == 0;
    if (back == 1) record.byte_b = 2;
    records.push_back(record);
  }
  return codec::client::Input{.tick = tick, .replica = 0, .records = std::move(records)};
}

codec::ClientMessage speak(std::uint16_t sequence) {
  return codec::client::Speak{.sequence = sequence, .frame = codec::Bytes(40, static_cast<std::uint8_t>(sequence))};
}

std::vector<std::uint8_t> bytes_of(const Seed& seed) {
  std::vector<std::uint8_t> out{seed.head};
  for (const auto& [member, message] : seed.messages) {
    codec::Bytes coded{static_cast<std::uint8_t>(codec::lane_of(message))};
    codec::encode_message(message, coded);
    if (coded.size() > 255) {
      std::fprintf(stderr, "make_live_host_seeds: a message of %zu bytes in %s\n", coded.size(), seed.name.c_str());
      std::exit(1);
    }
    out.push_back(member);
    out.push_back(static_cast<std::uint8_t>(coded.size()));
    out.insert(out.end(), coded.begin(), coded.end());
  }
  return out;
}

std::vector<Seed> seeds() {
  std::vector<Seed> made;
  // Chat, a quick message and voice from each of two members to the other, a tick after every message.
  const std::vector<std::pair<std::uint8_t, codec::ClientMessage>> talk = {
      {0, hello("world")},
      {0, input(1, false)},
      {1, input(1, false)},
      {1, codec::client::Say{.text = "Well met."}},
      {0, codec::client::Say{.text = "And you."}},
      {1, codec::client::Quick{.index = 3, .position = codec::F32Pair{4.0F, -2.0F}}},
      {1, speak(1)},
      {0, speak(7)},
      {1, speak(2)},
      {0, codec::client::Ping{.number = 5}},
  };
  made.push_back({"talk", head_of(2, false, 1), talk});
  made.push_back({"talk_on_realm", head_of(2, true, 1), talk});
  // Three input messages of four records each and nine Acts, all between two ticks.
  std::vector<std::pair<std::uint8_t, codec::ClientMessage>> rush = {{0, hello("world")}};
  for (std::uint32_t tick = 4; tick <= 12; tick += 4) rush.emplace_back(0, input(tick, tick == 8));
  for (int act = 0; act < 9; ++act) {
    rush.emplace_back(0, codec::client::Act{.form = codec::Command{.tag = 12}});
  }
  rush.emplace_back(1, input(4, false));
  made.push_back({"rush", head_of(2, false, 16), rush});
  made.push_back({"rush_on_realm", head_of(2, true, 16), rush});
  // Three members: one pauses, the host resumes, one leaves and another lists the game among the public ones.
  made.push_back({"pause",
                  head_of(3, false, 2),
                  {
                      {0, hello("world")},
                      {1, codec::client::PauseWish{.wish = true}},
                      {2, input(2, false)},
                      {0, codec::client::PauseRule{.rule = 0}},
                      {0, codec::client::ResumeWorld{}},
                      {2, codec::client::Say{.text = "Off I go."}},
                      {2, codec::client::Leave{}},
                      {0, codec::client::Listed{.listed = 1}},
                      {1, input(3, true)},
                  }});
  // A Waves game with four members, each walking and swinging.
  std::vector<std::pair<std::uint8_t, codec::ClientMessage>> waves = {{0, hello("waves")}};
  for (std::uint8_t member = 0; member < 4; ++member) {
    waves.emplace_back(member, input(4, true));
    waves.emplace_back(member, input(8, false));
  }
  made.push_back({"waves", head_of(4, false, 4), waves});
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_live_host_seeds <folder>\n");
    return 2;
  }
  for (const Seed& seed : seeds()) {
    const std::vector<std::uint8_t> bytes = bytes_of(seed);
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_live_host_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
