/*
 * Lists the audio devices on a short-lived thread and hands the result to a polling reader. The
 * slot holds the receiver from watch until take_lists has the message, which also keeps a second
 * listing from starting meanwhile. take_lists then compares the fresh outputs with the handle's
 * missing device.
 */
#include "ov_devices/audio/devices.hpp"

#include "ov_base/log.hpp"

#include <algorithm>

namespace ov_platform::audio::devices {
namespace {

constexpr std::string_view kTarget = "ov_platform::audio::devices::imp";

}  // namespace

std::vector<DeviceEntry> device_entries(const std::vector<native::DeviceInfo>& devices, bool output) {
  std::vector<DeviceEntry> entries;
  for (const native::DeviceInfo& d : devices) {
    if (d.output != output || d.name.empty()) continue;
    DeviceEntry entry{native::device_id(d.name), d.name};
    // The id is made from the name alone, so two devices of the same name could not be told apart
    // in the settings.
    if (std::any_of(entries.begin(), entries.end(), [&](const DeviceEntry& e) { return e.id == entry.id; })) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void list_devices(native::Backend& backend, Sender<DeviceLists> sender) {
  DeviceLists lists;
  lists.inputs = device_entries(backend.devices(), false);
  lists.outputs = device_entries(backend.devices(), true);
  sender.send(std::move(lists));
}

void watch(ListingSlot& slot, std::shared_ptr<native::Backend> backend, ThreadStarter starter) {
  if (slot) return;
  auto [sender, receiver] = make_channel<DeviceLists>();
  if (!backend) backend = native::sdl_backend();
  auto started = starter("ov-audio-devices", [backend = std::move(backend), sender = std::move(sender)]() mutable {
    list_devices(*backend, std::move(sender));
  });
  if (!started) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "audio devices: {}", started.error().message());
    // The slot stays empty, so a later call can try again.
    return;
  }
  slot.emplace(std::move(receiver));
}

std::optional<DeviceLists> take_lists(ListingSlot& slot, AudioOut* output) {
  if (!slot) return std::nullopt;
  std::optional<DeviceLists> lists = slot->try_recv();
  if (!lists) {
    if (slot->senders_gone()) slot.reset();
    return std::nullopt;
  }
  slot.reset();
  if (output != nullptr && output->device_missing() && output->chosen_device()) {
    const std::string chosen = *output->chosen_device();
    if (std::any_of(lists->outputs.begin(), lists->outputs.end(), [&](const DeviceEntry& e) { return e.id == chosen; })) {
      // The choice itself is unchanged; set_device sends it anyway because the device is still
      // flagged missing. The thread then closes the default device's stream and opens the chosen
      // one.
      output->set_device(chosen);
    }
  }
  return lists;
}

}  // namespace ov_platform::audio::devices
