// This file defines `PulseServer`, a private PulseAudio sound server for the tests of real device lists and
// of a device that vanishes while it plays: started without a desktop session (root included) on a socket in
// a folder of its own, with the null sinks "OvA" (the default) and "OvB", and stopped when dropped, its folder
// removed. While it runs, PULSE_SERVER points at it and SDL_AUDIODRIVER says "pulseaudio"; both are put back
// afterwards.
//
//   std::optional<PulseServer> pulse = PulseServer::start(std::filesystem::temp_directory_path() / "ov-pulse");
//   if (!pulse) GTEST_SKIP() << "no pulseaudio";
//   pulse->unload("OvB");   // as if unplugged
//   pulse->load("OvB");
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <sys/types.h>

namespace ov_platform::testing {

class PulseServer {
 public:
  // Starts the server in `folder` (made afresh); none when pulseaudio is missing or does not come up.
  static std::optional<PulseServer> start(const std::filesystem::path& folder);
  PulseServer(PulseServer&& other) noexcept;
  PulseServer& operator=(PulseServer&&) = delete;
  ~PulseServer();

  // Loads a null sink whose name and description are `name`; false on failure.
  bool load(const std::string& name);
  // Unloads the sink `name` loaded by `load`.
  bool unload(const std::string& name);

 private:
  PulseServer(pid_t pid, std::filesystem::path folder) : pid_(pid), folder_(std::move(folder)) {}
  std::optional<std::string> pactl(const std::string& arguments) const;

  pid_t pid_ = -1;
  std::filesystem::path folder_;
  std::map<std::string, std::string> modules_;  // sink name -> module index
  std::optional<std::string> saved_server_;
  std::optional<std::string> saved_driver_;
};

}  // namespace ov_platform::testing
