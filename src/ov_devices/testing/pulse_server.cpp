/*
 * Spawns a private pulseaudio process, points this process's environment at it and controls it
 * through pactl commands. The order in start() matters: pactl inherits PULSE_SERVER from this
 * process, so the variable must be set before the first query and before the sinks are loaded. The
 * object that holds a positive pid owns the server, the saved variables and the folder.
 */
#include "ov_devices/testing/pulse_server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ov_platform::testing {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// An empty optional means the variable was not set at all, which differs from being set to an
// empty string, so it is unset again.
void restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

std::optional<PulseServer> PulseServer::start(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder / "run");
  const std::filesystem::path socket = folder / "native";
  {
    // The inner scope closes the stream, so the script is complete on disk before the server reads
    // it.
    std::ofstream script(folder / "default.pa");
    script << "load-module module-native-protocol-unix socket=" << socket.string() << " auth-anonymous=1\n";
  }
  const std::string script = (folder / "default.pa").string();
  std::vector<std::string> args{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-F", script,
                                "--log-target=file:" + (folder / "log").string()};
  // The server gets these variables alone and inherits nothing from the caller's environment.
  std::vector<std::string> vars{"HOME=" + folder.string(), "PULSE_RUNTIME_PATH=" + (folder / "run").string(),
                                "PULSE_STATE_PATH=" + (folder / "state").string(), "PATH=/usr/bin:/bin"};
  // The pointers refer into the strings of args and vars, so neither vector may change before the
  // spawn; the closing null marks the end of each array.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) return std::nullopt;
  PulseServer server(pid, folder);
  // Read before the two setenv calls below overwrite the values.
  server.saved_server_ = env("PULSE_SERVER");
  server.saved_driver_ = env("SDL_AUDIODRIVER");
  ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.pactl("info")) {
    // With WNOHANG this only polls: it gives pid once the process has ended, so a server that dies
    // early cuts the wait short.
    if (std::chrono::steady_clock::now() > until || ::waitpid(pid, nullptr, WNOHANG) == pid) {
      server.pid_ = -1;
      std::filesystem::remove_all(folder, ignored);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Leaving here runs the destructor of the local object, which stops the process and restores the
  // variables.
  if (!server.load("OvA") || !server.load("OvB")) return std::nullopt;
  return server;
}

// The source is left with pid -1, so its destructor returns at once and the server keeps running
// for the new owner.
PulseServer::PulseServer(PulseServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      folder_(std::move(other.folder_)),
      modules_(std::move(other.modules_)),
      saved_server_(std::move(other.saved_server_)),
      saved_driver_(std::move(other.saved_driver_)) {}

PulseServer::~PulseServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  restore("PULSE_SERVER", saved_server_);
  restore("SDL_AUDIODRIVER", saved_driver_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::optional<std::string> PulseServer::pactl(const std::string& arguments) const {
  const std::string command = "pactl " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // A failing command gives none, while a successful one that prints nothing gives an empty
  // string.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

bool PulseServer::load(const std::string& name) {
  const std::optional<std::string> index =
      pactl("load-module module-null-sink sink_name=" + name + " sink_properties=device.description=" + name);
  if (!index) return false;
  // pactl prints the new module's index and a newline: "23\n" is stored as "23", which unload()
  // passes back.
  modules_[name] = index->substr(0, index->find('\n'));
  return true;
}

bool PulseServer::unload(const std::string& name) {
  const auto found = modules_.find(name);
  if (found == modules_.end()) return false;
  const bool done = pactl("unload-module " + found->second).has_value();
  modules_.erase(found);
  return done;
}

}  // namespace ov_platform::testing
