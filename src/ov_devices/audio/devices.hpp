// This file defines the audio device lists the settings offer: `watch` starts one listing on the short-lived
// thread `ov-audio-devices`, which enumerates the capture and the output devices, sends one `DeviceLists`
// and ends. The reader polls its slot once per frame; a fresh list also lets it take back a chosen output
// device that was missing and has returned (`take_lists`).
#pragma once

#include "ov_devices/audio.hpp"
#include "ov_devices/audio/native.hpp"
#include "ov_platform/channel.hpp"
#include "ov_platform/threads.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_platform::audio::devices {

// One device as offered to the player.
struct DeviceEntry {
  std::string id;    // "sdl:" and the library's name: what the settings store
  std::string name;  // what the player sees

  friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

// The one message of a listing.
struct DeviceLists {
  std::vector<DeviceEntry> inputs;   // capture devices, in the library's order
  std::vector<DeviceEntry> outputs;  // output devices, in the library's order
  std::array<std::uint8_t, 3> flags{1, 1, 0};  // always 1, 1, 0; kept for the settings page
};

// A listing under way (or its message not yet taken): the receiver; empty otherwise.
using ListingSlot = std::optional<Receiver<DeviceLists>>;

// Starts a listing unless one is under way. A thread that cannot start is logged ("audio devices: {}").
void watch(ListingSlot& slot, std::shared_ptr<native::Backend> backend = nullptr,
           ThreadStarter starter = &start_thread);

// The listing itself: both lists, sent once.
void list_devices(native::Backend& backend, Sender<DeviceLists> sender);

// The entries of `devices` of one direction: unnamed devices left out, and of two with the same id the first.
std::vector<DeviceEntry> device_entries(const std::vector<native::DeviceInfo>& devices, bool output);

// The reader's poll: the lists when the listing's message has arrived (the slot empties; a closed channel
// empties it too). With a fresh list and an output thread that plays on the default because the chosen
// device was missing, a chosen device that is listed again is asked for anew.
std::optional<DeviceLists> take_lists(ListingSlot& slot, AudioOut* output);

}  // namespace ov_platform::audio::devices
