// Runs the built game as a user would: on a private X display each (a window another test opens at the same
// origin would cover it), on the software Vulkan driver, from a working folder that holds the sample world
// as `assets`, with scratch data and state folders. A run is a shell script inside `scripts/with-display`
// that starts the game, waits for its window, and ends it with SIGTERM; the test reads what it left behind.
#include "ov_assets/image/png.hpp"
#include "ov_base/testing/source_tree.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/systems/trader/setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ov_base::testing::built_program;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Single quotes for the shell.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The "not found" warnings of a log, the models' ("model baked/x.glb: not found") apart from the other files'.
struct NotFound {
  std::string files;  // one line each
  std::size_t file_count = 0;
  std::string models;
  std::size_t model_count = 0;
};
NotFound not_found_lines(std::string_view log) {
  NotFound found;
  while (!log.empty()) {
    const std::size_t end = std::min(log.find('\n'), log.size());
    const std::string_view line = log.substr(0, end);
    log.remove_prefix(std::min(end + 1, log.size()));
    if (line.find(" WARN ") == std::string_view::npos || line.find("not found") == std::string_view::npos) continue;
    const bool model = line.find(" model ") != std::string_view::npos && line.find(".glb: ") != std::string_view::npos;
    (model ? found.models : found.files).append(line).push_back('\n');
    ++(model ? found.model_count : found.file_count);
  }
  return found;
}

// The lines of a log from `start` on, each from the first place that reads `start`.
std::string lines_from(std::string_view log, std::string_view start) {
  std::string out;
  for (std::size_t at = log.find(start); at != std::string_view::npos; at = log.find(start, at + 1)) {
    out.append(log.substr(at, log.find('\n', at) - at)).push_back('\n');
  }
  return out;
}

struct RunSpec {
  fs::path executable = built_program(OV_OMBREVEL);
  fs::path cwd;
  std::vector<std::string> env;    // NAME=value pairs for the game alone
  std::vector<std::string> unset;  // variables the game runs without
  std::string window = "^Ombrevel";  // the window name to wait for (xdotool's regular expression)
  int window_wait_tenths = 200;   // how long to wait for it
  std::string log_line;           // when set, also wait for the log to hold it
  bool terminate = true;          // SIGTERM once the window is there
  std::string shot;               // when set, the window whose title matches is shot into "shot.png"
  std::string then;               // shell lines run once the window is there ($found holds its id)
  bool kill = false;              // SIGKILL instead of SIGTERM
};

struct RunResult {
  bool window = false;
  std::string title;
  bool ended_in_time = false;  // within 30 s of SIGTERM, or on its own within the wait
  int status = -1;
  std::string output;          // standard output and error
  fs::path shot;
};

// A stand-in service started for the tests: its account and games addresses, its game host's two, the root
// its certificates are signed by, and its process; `failure` says why it has no game host address.
struct Service {
  std::string account_url;
  std::string games_url;
  std::string transport_url;
  std::string game_url;
  fs::path root;
  std::string pid;
  std::string failure;
};

// Starts the stand-in service over the state folder `state`, its game host playing the worlds the menus open on
// the assets in `assets`, and waits (up to 30 s) for its addresses: a line each ("account URL", "games URL",
// "transport URL", "game URL"), the game host's last.
Service start_service(const fs::path& state, const fs::path& assets) {
  Service service;
  fs::create_directories(state);
  const fs::path out = state.parent_path() / (state.filename().string() + ".out");
  const fs::path log = state.parent_path() / (state.filename().string() + ".log");
  const fs::path pid = state.parent_path() / (state.filename().string() + ".pid");
  const std::string start = quoted(built_program(OV_LOCAL_SERVICE)) + " " + quoted(state.string()) + " " +
                            quoted(assets.string()) + " >" + quoted(out.string()) + " 2>" + quoted(log.string()) +
                            " & echo $! >" + quoted(pid.string());
  if (std::system(start.c_str()) != 0) {
    service.failure = start;
    return service;
  }
  service.pid = trimmed(read_file(pid));
  const auto address = [](const std::string& lines, std::string_view name) {
    const std::string key = "\n" + std::string(name) + " ";
    const std::string text = "\n" + lines;
    const auto at = text.find(key);
    if (at == std::string::npos) return std::string();
    const auto end = text.find('\n', at + key.size());
    return end == std::string::npos ? std::string() : text.substr(at + key.size(), end - at - key.size());
  };
  for (int i = 0; i < 600 && service.game_url.empty(); ++i) {
    const std::string lines = read_file(out);
    service.account_url = address(lines, "account");
    service.games_url = address(lines, "games");
    service.transport_url = address(lines, "transport");
    service.game_url = address(lines, "game");
    if (service.game_url.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (service.game_url.empty()) service.failure = read_file(out) + read_file(log);
  service.root = state / "root.pem";
  return service;
}

void stop_service(const Service& service) {
  if (service.pid.empty()) return;
  const std::string stop = "kill " + service.pid + " 2>/dev/null; for i in $(seq 1 50); do kill -0 " + service.pid +
                           " 2>/dev/null || break; sleep 0.1; done";
  static_cast<void>(std::system(stop.c_str()));
}

// The game's settings of where the service is: its account, games and game host addresses and its root.
std::vector<std::string> service_env(const Service& service) {
  return {"OV_SERVICE_URL=" + service.account_url, "OV_GAMES_URL=" + service.games_url,
          "OV_GAME_SOCKET=" + service.game_url, "OV_GAME_TRANSPORT=" + service.transport_url,
          "OV_SERVICE_ROOT=" + service.root.string()};
}

class GameProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = fs::temp_directory_path() / ("ombrevel_test_" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "run");
    const std::string make =
        built_program(OV_MAKE_SAMPLE_WORLD) + " " + quoted((scratch_ / "run" / "assets").string()) + " >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // One account service for the suite, whose game host plays the worlds the menus open on the sample world:
    // each test that signs up takes an address of its own.
    service_ = start_service(scratch_ / "service", scratch_ / "run" / "assets");
    ASSERT_FALSE(service_.game_url.empty()) << service_.failure;
  }
  static void TearDownTestSuite() {
    stop_service(service_);
    // A repeated run (--gtest_repeat) starts a new service with a new address and root.
    service_ = {};
    fs::remove_all(scratch_);
  }

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
    home_ = scratch_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(home_);
    fs::create_directories(home_);
  }

  fs::path data_folder() const { return home_ / "data" / "Ombrevel"; }
  fs::path state_folder() const { return home_ / "state" / "Ombrevel"; }
  RunSpec plain() const {
    RunSpec spec;
    spec.cwd = scratch_ / "run";
    spec.log_line = "ov started";
    // The menus drawn at most three times a second: the runs wait on them for seconds (for the world behind the
    // title, a second after each screen, between keys), and a key still draws at once.
    spec.env = service_env(service_);
    spec.env.push_back("OV_MENU_FPS=3");
    return spec;
  }

  // Shell lines for the run's script: `screen NAME` waits (up to a minute) for the menus' last logged screen to
  // be NAME (`page TEXT` for a screen line starting with TEXT, `shown TEXT` whether it is the last), `keys K...`
  // presses keys and `typed TEXT` types, into the game's window ($found). They start once the world behind the
  // title is ready (up to a minute): before, a frame under the sanitizers on the software GPU can take seconds.
  std::string menu_steps() const {
    const std::string log = quoted((state_folder() / "ombrevel.log").string());
    return "  for i in $(seq 1 600); do grep -qF 'mark: world ready' " + log +
           " 2>/dev/null && break; sleep 0.1; done\n"
           "  grep -qF 'mark: world ready' " +
           log +
           " 2>/dev/null || echo 'never logged world ready' >&2\n"
           "  screen() {\n"
           "    for i in $(seq 1 600); do\n"
           "      grep -F 'menu screen:' " +
           log +
           " 2>/dev/null | tail -n 1 | grep -qF \"menu screen: $1:\" && sleep 1 && return 0\n"
           "      sleep 0.1\n"
           "    done\n"
           "    echo \"never reached $1\" >&2; return 1\n"
           "  }\n"
           "  shown() { grep -F 'menu screen:' " +
           log +
           " 2>/dev/null | tail -n 1 | grep -qF \"menu screen: $1\"; }\n"
           "  page() {\n"
           "    for i in $(seq 1 600); do shown \"$1\" && sleep 1 && return 0; sleep 0.1; done\n"
           "    echo \"never reached $1\" >&2; return 1\n"
           "  }\n"
           // A key's press counts once a frame however often it came, so two Tabs inside one frame move the
           // focus once: each key waits about three frames (from the title's frame time), and at least one and a
           // half of the slowest recent frame (under load a frame can take three times the mean), before the next.
           "  settle() {\n"
           "    title=$(xdotool getwindowname \"$found\" 2>/dev/null)\n"
           "    ms=$(printf '%s' \"$title\" | sed -n 's/.*: \\([0-9.]*\\) ms\\/frame.*/\\1/p')\n"
           "    worst=$(printf '%s' \"$title\" | sed -n 's/.*worst \\([0-9.]*\\) ms.*/\\1/p')\n"
           "    sleep $(awk -v ms=\"${ms:-200}\" -v worst=\"${worst:-0}\" 'BEGIN { s = 3 * ms / 1000; w = 1.5 * "
           "worst / 1000; if (w > s) s = w; if (s < 0.15) s = 0.15; if (s > 10) s = 10; print s }')\n"
           "  }\n"
           "  keys() {\n"
           "    for k in \"$@\"; do xdotool key --clearmodifiers \"$k\"; settle; done\n"
           "  }\n"
           // Typed text reaches only a field that is being edited, and a field a page focuses by itself begins
           // on a frame after the page was logged (under load, seconds after): the text waits as a key does
           // for the frames before it, and for the frames that take it in before the key after it.
           "  typed() { settle; xdotool type --clearmodifiers --delay 60 \"$1\"; settle; }\n"
           "  xdotool windowactivate --sync \"$found\" >/dev/null 2>&1 || xdotool windowfocus --sync \"$found\"\n";
  }
  // From the first screen of a later start: the title when the kept session signs in, else the sign-in page,
  // which each start signed out offers by itself once (a session is kept only where a keyring is). Signed in as
  // `email` on that page, or through the title's Sign in unless the kept session signed in already, then Play on
  // the title and on the play screen; then up to 90 s for the game.
  std::string sign_in_and_play(const std::string& email) const {
    const std::string log = quoted((state_folder() / "ombrevel.log").string());
    const std::string sign_in = "typed " + quoted(email) + " && keys Tab && typed 'lantern quiet orchard' && keys Return";
    return menu_steps() +
           "  for i in $(seq 1 600); do shown SignIn: && break; shown Main: && break; sleep 0.1; done\n"
           "  sleep 1\n"
           "  if shown SignIn:; then\n"
           "    " +
           sign_in +
           "\n"
           "    screen Main\n"
           "  fi\n"
           "  sleep 3\n"  // the kept session's check, after which the title shows Play
           "  if shown 'Main: Ombrevel | Sign in'; then\n"
           "    keys Return\n"
           "    screen SignIn && " +
           sign_in +
           "\n"
           "  fi\n"
           "  page 'Main: Ombrevel | Play' && keys Return\n"
           "  screen Play && keys Return\n"
           "  for i in $(seq 1 900); do grep -qF 'screen: Play None' " +
           log +
           " 2>/dev/null && break; sleep 0.1; done\n"
           "  grep -qF 'screen: Play None' " +
           log + " 2>/dev/null || echo 'never in play' >&2\n";
  }
  // From the sign-in page the game opens by itself: back to the title, then an account made for `email`, its
  // first knight `knight` and world, and Play on the title and on the play screen; then up to 90 s for the game.
  // Knight names are the service's to share out: each test that signs up names its knight differently.
  std::string sign_up_and_play(const std::string& email, const std::string& knight) const {
    const std::string log = quoted((state_folder() / "ombrevel.log").string());
    return menu_steps() +
           "  screen SignIn && keys Escape\n"
           "  screen Main && keys Tab Tab Return\n"
           "  screen SignUp && typed " +
           quoted(email) +
           " && keys Tab && typed 'lantern quiet orchard' &&\n"
           "    keys Tab Tab space Tab space Tab Tab Tab Tab Return\n"
           "  screen NewKnight && typed " +
           quoted(knight) +
           " && keys Return\n"
           "  screen NewWorld && typed Home && keys Return\n"
           "  screen Main && keys Return\n"
           "  screen Play && keys Return\n"
           "  for i in $(seq 1 900); do grep -qF 'screen: Play None' " +
           log +
           " 2>/dev/null && break; sleep 0.1; done\n"
           "  grep -qF 'screen: Play None' " +
           log + " 2>/dev/null || echo 'never in play' >&2\n";
  }
  // A shell line that gives the game's window ($found) another size. A quarter of the pixels makes each frame
  // about half the CPU time: the menus and play are walked so where no picture of them is checked.
  static std::string window_size(int width, int height) {
    return "  xdotool windowsize \"$found\" " + std::to_string(width) + " " + std::to_string(height) + "\n";
  }

  RunResult run(const RunSpec& spec, int number = 0) const {
    const fs::path out = home_ / ("run" + std::to_string(number));
    fs::create_directories(out);
    std::string env = "XDG_DATA_HOME=" + quoted((home_ / "data").string()) +
                      " XDG_STATE_HOME=" + quoted((home_ / "state").string()) +
                      " XDG_CONFIG_HOME=" + quoted((home_ / "config").string());
    // Mesa's software driver leaves allocations at exit that the leak checker reports; they are not the
    // game's, and only the game's own process runs without the check.
    env += " ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0";
    for (const std::string& name : spec.unset) env = "-u " + name + " " + env;
    for (const std::string& pair : spec.env) env += " " + quoted(pair);
    std::string script = "cd " + quoted(spec.cwd.string()) + "\n";
    script += "env " + env + " " + quoted(spec.executable.string()) + " >" + quoted((out / "output").string()) +
              " 2>&1 &\npid=$!\nfound=\n";
    script += "for i in $(seq 1 " + std::to_string(spec.window_wait_tenths) + "); do\n"
              "  kill -0 $pid 2>/dev/null || break\n"
              "  found=$(xdotool search --name " + quoted(spec.window) + " 2>/dev/null | head -n 1)\n";
    if (!spec.log_line.empty()) {
      script += "  grep -qF " + quoted(spec.log_line) + " " + quoted((state_folder() / "ombrevel.log").string()) +
                " 2>/dev/null || found=\n";
    }
    script += "  [ -n \"$found\" ] && break\n"
              "  sleep 0.1\n"
              "done\n";
    script += "if [ -n \"$found\" ]; then\n"
              "  xdotool getwindowname \"$found\" >" + quoted((out / "title").string()) + "\n";
    if (!spec.shot.empty()) {
      script += "  " + built_program(OV_WINDOW_SHOT) + " " + quoted(spec.shot) + " " +
                quoted((out / "shot.png").string()) + " >" + quoted((out / "shot.txt").string()) + " 2>&1\n";
    }
    script += spec.then;
    script += "fi\n";
    if (spec.kill) script += "kill -KILL $pid 2>/dev/null\n";
    if (spec.terminate) script += "kill -TERM $pid 2>/dev/null\n";
    // A frame, or the renderer's construction, under the sanitizers on a loaded machine's software GPU can
    // take seconds, and the signal is answered between them: 30 s to end (15 s was once too few for the
    // sanitized build's exit beside a whole test run).
    script += "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then echo late >" + quoted((out / "late").string()) +
              "; kill -KILL $pid; fi\n"
              "wait $pid\necho $? >" + quoted((out / "status").string()) + "\n";
    std::ofstream(out / "run.sh") << script;
    const std::string command =
        "env -u OV_DISPLAY_STARTED " + ov_base::testing::with_display() + " bash " + quoted((out / "run.sh").string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    RunResult result;
    result.title = trimmed(read_file(out / "title"));
    result.window = fs::exists(out / "title");
    result.ended_in_time = !fs::exists(out / "late");
    const std::string status = trimmed(read_file(out / "status"));
    result.status = status.empty() ? -1 : std::stoi(status);
    result.output = read_file(out / "output");
    result.shot = out / "shot.png";
    return result;
  }

  static inline fs::path scratch_;
  static inline Service service_;
  fs::path home_;
};

TEST_F(GameProcess, OpensItsWindowShowsItsFrameRateInTheTitleAndEndsOnSigterm) {
  RunSpec spec = plain();
  spec.window = "^Ombrevel: .*ms/frame";
  // The title changes once a second of frames, but the first frames, with the world streaming in under the
  // sanitizers on a loaded machine's software GPU, can take seconds each: up to 60 s for the first report.
  spec.window_wait_tenths = 600;
  const RunResult result = run(spec);
  EXPECT_TRUE(result.window) << result.output;
  EXPECT_NE(result.title.find(" ms/frame ("), std::string::npos) << result.title;
  EXPECT_TRUE(result.ended_in_time);
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string log = read_file(state_folder() / "ombrevel.log");
  EXPECT_NE(log.find("renderer ready"), std::string::npos) << log;
  EXPECT_NE(log.find("ov started"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(state_folder() / "crash.txt"));
}

// One run from a fresh start to a game, as a person goes: the sign-in page the title opens by itself, Escape
// back to the title, a new account with its first knight and world, Play, which opens the world on the game
// host; then, in play, the window's picture: the sample world's ground with the HUD over it.
TEST_F(GameProcess, SignsUpThroughTheMenusEntersTheGameOnTheHostAndShowsTheSampleWorldsGround) {
  // A crash report of an earlier run, offered by the title and so gone after it (one run serves both).
  fs::create_directories(state_folder());
  std::ofstream(state_folder() / "crash.txt")
      << "version: 6 Dec 2026\ntime: 1796000000\nuptime: 13\nlocation: src/a.cpp:4:2\nmessageLength: 4\n\nboom\n\n"
         "   0: main\n";
  RunSpec spec = plain();
  spec.log_line = "menu screen: SignIn:";
  spec.window_wait_tenths = 900;
  const fs::path shot = home_ / "play.png";
  const fs::path pause_shot = home_ / "pause.png";
  // In play the "Loading…" curtain covers the frame and fades out, which under the sanitizers on a loaded
  // software GPU takes many slow frames: a shot every two seconds, up to a minute, until three in a row are more
  // than the curtain's few kilobytes and within 2% of each other's size (the fade brightens every frame; three,
  // so that one frame shot twice does not end the wait).
  const std::string shot_path = quoted(shot.string());
  // The menus, the loading and the first start's graphics probe (which ends within 15 s of play) go in a window
  // of a quarter of the pixels; the pictures are of the full 1280 by 720.
  const std::string log_path = quoted((state_folder() / "ombrevel.log").string());
  spec.then = window_size(640, 360) + sign_up_and_play("ann@example.org", "Kay") +
              "  for i in $(seq 1 600); do grep -qF 'mark: probe done' " + log_path +
              " 2>/dev/null && break; sleep 0.1; done\n"
              "  grep -qF 'mark: probe done' " +
              log_path + " 2>/dev/null || echo 'never logged probe done' >&2\n" + window_size(1280, 720) +
              "  near() { d=$(($1 - $2)); [ \"$2\" -gt 20000 ] && [ \"${d#-}\" -lt $(($1 / 50)) ]; }\n"
              "  first=0 second=0\n"
              "  for i in $(seq 1 30); do\n"
              "    sleep 2\n"
              "    " +
              built_program(OV_WINDOW_SHOT) + " '^Ombrevel' " + shot_path +
              " >/dev/null 2>&1\n"
              "    size=$(stat -c %s " +
              shot_path +
              " 2>/dev/null || echo 0)\n"
              "    near \"$size\" \"$second\" && near \"$size\" \"$first\" && break\n"
              "    first=$second second=$size\n"
              "  done\n"
              // Escape frees the pointer and opens the pause page over the game; shot once it has shown a
              // few frames (its cross-fade ends).
              "  keys Escape\n"
              "  for i in $(seq 1 600); do grep -qF 'screen: Play Some(Pause)' " +
              quoted((state_folder() / "ombrevel.log").string()) +
              " 2>/dev/null && break; sleep 0.1; done\n"
              "  sleep 6\n"
              "  " +
              built_program(OV_WINDOW_SHOT) + " '^Ombrevel' " + quoted(pause_shot.string()) + " >/dev/null 2>&1\n";
  const RunResult result = run(spec);
  EXPECT_TRUE(result.window) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string log = read_file(state_folder() / "ombrevel.log");
  EXPECT_NE(log.find("menu screen: SignIn: Sign in | Show | Sign in | Forgot your password? | Create account | Back"),
            std::string::npos) << log;
  EXPECT_NE(log.find("menu screen: Main: Ombrevel | Sign in | Create account | Settings"), std::string::npos) << log;
  const std::size_t menu = log.find("screen: Menu Some(Main)");
  const std::size_t loading = log.find("screen: Loading None", menu == std::string::npos ? 0 : menu);
  const std::size_t play = log.find("screen: Play None");
  ASSERT_NE(menu, std::string::npos) << log;
  ASSERT_NE(loading, std::string::npos) << log;
  ASSERT_NE(play, std::string::npos) << log;
  EXPECT_LT(menu, loading);
  EXPECT_LT(loading, play);
  // Every file the game reads, from its start to play, is in the sample world: no "not found" warning, the
  // models' listed apart from the other files'.
  const NotFound missing = not_found_lines(log);
  EXPECT_TRUE(missing.files.empty()) << missing.file_count << " files not found:\n" << missing.files;
  EXPECT_TRUE(missing.models.empty()) << missing.model_count << " models not found:\n" << missing.models;
  EXPECT_EQ(log.find("lantern"), std::string::npos) << "no password in the log";
  EXPECT_EQ(log.find("no Waves arena"), std::string::npos) << "the sample world holds the arena's realm: " << log;
  EXPECT_FALSE(fs::exists(state_folder() / "crash.txt"));

  const std::string png = read_file(shot);
  const auto decoded = ov_assets::image::decode_png(
      std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  // The ground fills the lower half of the view: most of its pixels are drawn, and not all alike. The game
  // starts just after sunrise, so the near ground is dim (its brightest channel about 8 to 24 of 255): "drawn"
  // is brighter than the darkest few steps.
  const std::span<const std::uint8_t> pixels = decoded->pixels.bytes();
  std::size_t lit = 0, lower = 0;
  std::uint8_t darkest = 255, brightest = 0;
  for (std::size_t y = decoded->height / 2; y < decoded->height; ++y) {
    for (std::size_t x = 0; x < decoded->width; ++x) {
      const std::uint8_t* p = pixels.data() + 4 * (y * decoded->width + x);
      const std::uint8_t most = std::max({p[0], p[1], p[2]});
      lit += most > 4 ? 1 : 0;
      darkest = std::min(darkest, most);
      brightest = std::max(brightest, most);
      ++lower;
    }
  }
  EXPECT_GT(lit, lower * 3 / 4) << "of " << lower << " pixels";
  EXPECT_GT(brightest - darkest, 32) << "the ground's shading varies";
  // The HUD over the frame: in the lower left the knight's full health bar (its upper band 216, 72, 58, six
  // pixels by about 280 at this size) and his stamina bar (its lower band 42, 106, 200, five by about 220);
  // the dim dawn ground holds neither colour.
  const auto near_colour = [&](std::size_t x, std::size_t y, std::array<int, 3> want) {
    const std::uint8_t* p = pixels.data() + 4 * (y * decoded->width + x);
    return std::abs(p[0] - want[0]) <= 12 && std::abs(p[1] - want[1]) <= 12 && std::abs(p[2] - want[2]) <= 12;
  };
  std::size_t health = 0, stamina = 0;
  for (std::size_t y = decoded->height * 3 / 4; y < decoded->height; ++y) {
    for (std::size_t x = 0; x < decoded->width / 2; ++x) {
      health += near_colour(x, y, {216, 72, 58}) ? 1 : 0;
      stamina += near_colour(x, y, {42, 106, 200}) ? 1 : 0;
    }
  }
  EXPECT_GT(health, 1000u) << "the health bar's pixels";
  EXPECT_GT(stamina, 700u) << "the stamina bar's pixels";
  EXPECT_NE(log.find("mark: world ready"), std::string::npos) << log;
  EXPECT_NE(log.find("mark: in game"), std::string::npos) << log;

  // Escape in play: the pause page with its buttons, drawn over the game in place of the HUD.
  EXPECT_NE(log.find("screen: Play Some(Pause)"), std::string::npos) << log;
  EXPECT_NE(log.find("menu screen: Pause: Menu | Back to game | Settings | Main menu | Quit"), std::string::npos) << log;
  const std::string paused_png = read_file(pause_shot);
  const auto paused = ov_assets::image::decode_png(
      std::span(reinterpret_cast<const std::uint8_t*>(paused_png.data()), paused_png.size()));
  ASSERT_TRUE(paused.has_value()) << paused.error();
  ASSERT_EQ(paused->width, decoded->width);
  ASSERT_EQ(paused->height, decoded->height);
  const std::span<const std::uint8_t> after = paused->pixels.bytes();
  std::size_t bars = 0, changed = 0, middle = 0;
  for (std::size_t y = 0; y < paused->height; ++y) {
    for (std::size_t x = 0; x < paused->width; ++x) {
      const std::size_t at = 4 * (y * paused->width + x);
      if (y >= paused->height * 3 / 4 && x < paused->width / 2) {
        const std::uint8_t* p = after.data() + at;
        bars += std::abs(p[0] - 216) <= 12 && std::abs(p[1] - 72) <= 12 && std::abs(p[2] - 58) <= 12 ? 1 : 0;
      }
      // The middle third, where the page's panel and buttons stand.
      if (x < paused->width / 3 || x >= paused->width * 2 / 3 || y < paused->height / 3 || y >= paused->height * 2 / 3) continue;
      ++middle;
      const int d = std::max({std::abs(after[at] - pixels[at]), std::abs(after[at + 1] - pixels[at + 1]),
                              std::abs(after[at + 2] - pixels[at + 2])});
      changed += d > 24 ? 1 : 0;
    }
  }
  EXPECT_LT(bars, 100u) << "the HUD's health bar is hidden under the page";
  EXPECT_GT(changed, middle / 5) << "of " << middle << " pixels in the middle, the page changed";
}

TEST_F(GameProcess, TheThirdPersonKeyIsSavedAtOnceAndReadBackAfterAKill) {
  const fs::path settings = data_folder() / "settings.txt";
  // Once in play: the key P, then up to 90 s for the settings file to say so (a frame of the sanitizer build on
  // the software driver, with the world streaming in behind a third-person view, can take twenty seconds).
  const auto press_and_wait = [&](const std::string& line) {
    return "  xdotool windowactivate --sync \"$found\" >/dev/null 2>&1 || xdotool windowfocus --sync \"$found\"\n"
           "  sleep 0.5\n"
           "  xdotool key --clearmodifiers p\n"
           "  for i in $(seq 1 900); do grep -qx " +
           quoted(line) + " " + quoted(settings.string()) +
           " 2>/dev/null && break; sleep 0.1; done\n"
           "  grep -qx " +
           quoted(line) + " " + quoted(settings.string()) + " 2>/dev/null || echo " + quoted("never saved " + line) +
           " >&2\n";
  };
  // No picture is checked here: both runs go in a window of a quarter of the pixels.
  const std::string small = window_size(640, 360);
  RunSpec first = plain();
  first.log_line = "menu screen: SignIn:";
  first.window_wait_tenths = 900;
  first.then = small + sign_up_and_play("bea@example.org", "Bors") + press_and_wait("thirdPerson true");
  first.kill = true;
  first.terminate = false;
  run(first, 0);
  const std::string saved = read_file(settings);
  EXPECT_NE(saved.find("\nthirdPerson true\n"), std::string::npos) << saved;
  EXPECT_TRUE(saved.starts_with("fov 75\n") && saved.ends_with("blockMode hold\n")) << "the file is whole: " << saved;

  RunSpec second = first;
  second.log_line = "menu screen: ";  // the title, or the sign-in page where no session was kept
  second.then = small + sign_in_and_play("bea@example.org") + press_and_wait("thirdPerson false");
  second.kill = false;
  second.terminate = true;
  const RunResult result = run(second, 1);
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string again = read_file(settings);
  EXPECT_NE(again.find("\nthirdPerson false\n"), std::string::npos) << "the saved value was read: " << again;
}

// The first menu screen, shot a second after it is drawn (the interface pictures are held by then): a 1280 by
// 720 picture in which a reader makes out the screen's headings and buttons, so the menus draw their letters.
// The screen is the sign-in page a first start opens, or the title when a session kept in the test's keyring
// by another test signs in.
TEST_F(GameProcess, ItsWindowIsA1280By720PictureOfTheMenusInReadableLetters) {
  RunSpec spec = plain();
  const fs::path shot = home_ / "menu.png";
  // A start signed out shows the title and then opens the sign-in page by itself: the picture is taken once that
  // page has been shown for a second, so it is the page the log names last.
  // One more second after `screen`'s: the screen's cross-fade runs three frames, which the menus' cap spreads over
  // up to a second.
  spec.then = menu_steps() + "  screen SignIn\n  sleep 1\n  " + built_program(OV_WINDOW_SHOT) + " '^Ombrevel' " +
              quoted(shot.string()) + " >/dev/null 2>&1\n";
  const RunResult result = run(spec);
  ASSERT_TRUE(result.window) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string png = read_file(shot);
  const auto decoded = ov_assets::image::decode_png(
      std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width, 1280u);
  EXPECT_EQ(decoded->height, 720u);
  if (std::system("command -v tesseract >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  }
  const fs::path words = home_ / "menu.txt";
  const std::string read_words = "OMP_THREAD_LIMIT=1 tesseract " + quoted(shot.string()) + " stdout >" +
                                 quoted(words.string()) + " 2>/dev/null";
  ASSERT_EQ(std::system(read_words.c_str()), 0) << read_words;
  const std::string text = read_file(words);
  // The words of the last screen's log line: "menu screen: NAME: heading | button | ...".
  const std::string log = read_file(state_folder() / "ombrevel.log");
  const std::size_t at = log.rfind("menu screen: ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  std::size_t from = line.find(": ", 13);
  ASSERT_NE(from, std::string::npos) << line;
  from += 2;
  std::size_t named = 0, read = 0;
  while (from < line.size()) {
    std::size_t end = line.find(" | ", from);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(from, end - from);
    if (word.size() >= 4) {
      ++named;
      read += text.find(word) != std::string::npos ? 1 : 0;
    }
    from = end + 3;
  }
  EXPECT_GE(named, 3u) << line;
  EXPECT_GE(read * 2, named) << line << " read as: " << text;
}

TEST_F(GameProcess, ASecondRunKeepsTheFirstRunsLogAsTheOldLog) {
  const RunResult first = run(plain(), 0);
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string first_log = read_file(state_folder() / "ombrevel.log");
  ASSERT_FALSE(first_log.empty());
  const RunResult second = run(plain(), 1);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(read_file(state_folder() / "ombrevel.old.log"), first_log);
  EXPECT_NE(read_file(state_folder() / "ombrevel.log"), first_log);
}

// The error box holds the game until it is closed, as a player closes it: Return on its button. The box shows
// after the log line, and its name is a UTF-8 property xdotool's name search does not read; it is the one window
// without a class, so Return goes to each such window until the game has ended.
TEST_F(GameProcess, WithoutAVulkanDriverLogsTheRenderersTextAndExitsWithOne) {
  RunSpec spec = plain();
  spec.env = {"VK_ICD_FILENAMES=/none", "VK_DRIVER_FILES=/none"};
  spec.window = "^Ombrevel$";
  spec.log_line = "ERROR ov_app] renderer: ";
  spec.window_wait_tenths = 600;
  spec.then = "  for i in $(seq 1 100); do\n"
              "    kill -0 $pid 2>/dev/null || break\n"
              "    for w in $(xdotool search --maxdepth 1 --class '^$' 2>/dev/null); do\n"
              "      xdotool key --window \"$w\" Return 2>/dev/null\n"
              "    done\n"
              "    sleep 0.2\n"
              "  done\n";
  spec.terminate = false;
  const RunResult result = run(spec);
  EXPECT_TRUE(result.ended_in_time);
  EXPECT_EQ(result.status, 1) << result.output;
  const std::string log = read_file(state_folder() / "ombrevel.log");
  EXPECT_NE(log.find("ERROR ov_app] renderer: "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(state_folder() / "crash.txt"));
}

TEST_F(GameProcess, WithoutADisplayLogsTheEventLoopsTextAndExitsWithOneWithoutACrashFile) {
  RunSpec spec = plain();
  spec.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  spec.window = "^no window waited for$";
  spec.terminate = false;
  const RunResult result = run(spec);
  EXPECT_EQ(result.status, 1) << result.output;
  const std::string log = read_file(state_folder() / "ombrevel.log");
  EXPECT_NE(log.find("ERROR ov_app] event loop: "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(state_folder() / "crash.txt"));
}

TEST_F(GameProcess, AnInstallWithoutTheVersionsManifestRunsTheFirstRunWindowAndLeavesTheDataFolderAlone) {
  const fs::path root = home_ / "install";
  const fs::path folder = root / "versions" / "7";
  fs::create_directories(folder);
  fs::copy_file(built_program(OV_OMBREVEL), folder / "ombrevel");
  fs::permissions(folder / "ombrevel", fs::perms::owner_all, fs::perm_options::add);
  std::ofstream(root / "current") << "7\n";
  RunSpec spec = plain();
  spec.executable = folder / "ombrevel";
  spec.cwd = home_;
  spec.window = "^Ombrevel$";
  spec.log_line.clear();
  const RunResult result = run(spec);
  EXPECT_TRUE(result.window) << result.output;
  EXPECT_TRUE(result.ended_in_time);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(data_folder()));
  EXPECT_FALSE(fs::exists(folder / "manifest.json"));
}

// The travelling trader, as a player meets him: in a copy of the sample world, hosted by a game host of its
// own, whose knight starts a few steps in front of the trader's stand (the spot the game puts him at, reckoned
// from the same realm file), the knight takes a page out of his book into his pack on the inventory screen,
// walks up to the trader, and the use key ("Trade") opens his panel. With an empty purse its first row, a health
// potion, is not to be had; the page is sold on the other side, and the potion bought with its coins. The
// panels' log lines tell what was shown: the panel with the purse it shows (the knight's own, read from the
// game) and its message.
TEST_F(GameProcess, WalksUpToTheTravellingTraderSellsHimAPageOfHisBookAndBuysAPotionWithTheCoins) {
  const fs::path world = home_ / "world";
  fs::copy(scratch_ / "run", world, fs::copy_options::recursive);
  const fs::path realm_file = world / "assets" / "chunks" / "realm.bin";
  const std::string bytes = read_file(realm_file);
  auto realm = ov_realm::decode::decode_realm(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  const ov_sim::systems::trader::StandSpot spot = ov_sim::systems::trader::trader_stand_spot(realm->header);
  // The trader faces away from the frame's centre: the knight starts 1.8 m out in front of him, facing him.
  const double out_x = spot.x - spot.centre_x;
  const double out_z = spot.z - spot.centre_z;
  const double out = std::hypot(out_x, out_z);
  ASSERT_GT(out, 0.0);
  const double x = spot.x + 1.8 * out_x / out;
  const double z = spot.z + 1.8 * out_z / out;
  realm->header.player_start = {x, z, std::atan2(spot.x - x, spot.z - z)};
  // His horse waits well behind him: a horse he faces would take the use key before the trader does, and a
  // grazing horse a few steps to his side may wander into his view.
  realm->header.horse_start = {spot.x + 9.0 * out_x / out, spot.z + 9.0 * out_z / out, 0.0};
  const std::vector<std::uint8_t> written = ov_realm::sample::encode_realm(*realm);
  std::ofstream(realm_file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));

  // The world the menus open is played on the game host, over its own assets: a service of this test's own
  // hosts the copy.
  const Service service = start_service(home_ / "service", world / "assets");
  ASSERT_FALSE(service.game_url.empty()) << service.failure;
  struct Stop {
    const Service& service;
    ~Stop() { stop_service(service); }
  } stop{service};
  RunSpec spec = plain();
  spec.cwd = world;
  spec.env = service_env(service);
  spec.env.push_back("OV_MENU_FPS=3");
  // Without the session bus the game finds no keyring: no session another test kept signs in by itself, and the
  // start opens the sign-in page whatever ran before.
  spec.unset = {"DBUS_SESSION_BUS_ADDRESS"};
  spec.log_line = "menu screen: SignIn:";
  spec.window_wait_tenths = 900;
  const std::string log = quoted((state_folder() / "ombrevel.log").string());
  // `until_logged TEXT TENTHS` waits up to TENTHS tenths of a second for the log to hold TEXT. `held KEY` holds
  // a key down over a few frames: the screens move their focus by the arrows held when a frame begins.
  const std::string until =
      "  until_logged() { for i in $(seq 1 \"$2\"); do grep -qF \"$1\" " + log +
      " 2>/dev/null && return 0; sleep 0.1; done; echo \"never logged $1\" >&2; return 1; }\n"
      "  held() { xdotool keydown --clearmodifiers \"$1\"; settle; xdotool keyup \"$1\"; settle; }\n";
  spec.then = window_size(640, 360) + sign_up_and_play("cai@example.org", "Gareth") + until +
              "  until_logged 'mark: in game' 600\n"
              // The inventory key opens nothing while the caption of the start fades: pressed again until the
              // screen is logged. It opens on the pack's first place. On this window the first arrow takes the
              // focus there and each Down moves it a row: the pack's second and third rows, the lantern's place
              // at the foot of the worn ones, then the third page place of the spellbook under them (the new
              // knight's primer holds fire bolt, ice shard and mend). Enter takes its page out into the pack;
              // the inventory key closes the screen.
              "  for n in $(seq 1 10); do\n"
              "    keys i; until_logged 'play screen: Inventory' 100 2>/dev/null && break\n"
              "  done\n"
              "  held Down; held Down; held Down; held Down; held Down\n"
              "  keys Return\n"
              "  sleep 2\n"
              "  for n in 1 2 3 4 5; do keys i; until_logged 'play screen: None' 50 2>/dev/null && break; done\n"
              // The trader is set up once the ground around the frame's centre is in: a few seconds of play. He
              // stands within the use key's 3 m, so the knight takes no step: on the game host a key held down
              // walks him until the game's next input record, a whole slow frame later, past the trader.
              "  sleep 7\n"
              // A press counts on the frame that sees it: held over a few frames, and again while the panel is
              // not yet logged.
              "  for n in 1 2 3 4 5 6; do\n"
              "    held e\n"
              "    until_logged 'panel: Trader' 100 2>/dev/null && break\n"
              "  done\n"
              "  sleep 2\n"
              // The potion asked for with nothing in the purse; then Tab to the other side, where the page
              // is the first row, and back to the potion. A row's digit is pressed again until the purse
              // shows the coins: a further press finds nothing left to sell, or too little to buy again.
              "  keys 1\n"
              "  sleep 2\n"
              "  keys Tab\n"
              "  for n in 1 2 3; do keys 1; until_logged 'panel: Trader (30 gold)' 100 2>/dev/null && break; done\n"
              "  keys Tab\n"
              "  for n in 1 2 3; do keys 1; until_logged 'panel: Trader (10 gold)' 100 2>/dev/null && break; done\n"
              "  sleep 2\n";
  const RunResult result = run(spec);
  EXPECT_TRUE(result.window) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string text = read_file(state_folder() / "ombrevel.log");
  const std::size_t play = text.find("screen: Play None");
  ASSERT_NE(play, std::string::npos) << text;
  // Opened by the use key beside him, showing the knight's purse: a new knight carries no coins.
  const std::size_t opened = text.find("panel: Trader (0 gold)\n", play);
  ASSERT_NE(opened, std::string::npos) << lines_from(text, "panel: ") << lines_from(text, "play screen: ")
                                       << result.output;
  // The potion costs 20 gold, which an empty purse has not: the panel says so and the purse stays as it was.
  // The page, worth 60 to him, is sold for half (30), and the potion then leaves 10; the panel stays open while
  // the knight stands there.
  EXPECT_EQ(lines_from(text.substr(opened), "panel: "),
            "panel: Trader (0 gold)\n"
            "panel: Trader (0 gold): You need 20 gold\n"
            "panel: Trader (0 gold)\n"
            "panel: Trader (30 gold)\n"
            "panel: Trader (10 gold)\n")
      << lines_from(text, "panel: ") << lines_from(text, "play screen: ");
  // The page was taken out on the inventory screen, which was closed before the trader was spoken to.
  EXPECT_EQ(lines_from(text.substr(0, opened), "play screen: "), "play screen: Inventory\nplay screen: None\n");
  EXPECT_FALSE(fs::exists(state_folder() / "crash.txt"));
}

}  // namespace
