// One frame of input: 32 recorded events (pointer moves, wheel, mouse buttons, keys) and the pump, with a
// 256-character text field active, against the floor of the same work: the same events written into plain
// reserved lists and the lists copied into a reused snapshot. Target: within 3x of the floor, and no
// allocation once warm (counted through operator new; a run that allocates fails).
#include "ov_devices/input.hpp"
#include "ov_devices/input/keys.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

// Only operator new is replaced: the library's operator delete frees with free(), which matches malloc.
// Not inlined: GCC would otherwise see malloc at every delete and call the pair mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

namespace {

using ov_platform::input::Input;
using ov_platform::input::keys::Key;
using ov_platform::input::keys::code;

const std::string kFieldText(256, 'a');

// The 32 events of one frame: 16 pointer moves, 4 wheel steps, 2 clicks (4 events), 4 keys down and up.
template <class Record>
void record_frame(Record& r) {
  for (int i = 0; i < 16; ++i) r.pointer(static_cast<float>(i), static_cast<float>(2 * i));
  for (int i = 0; i < 4; ++i) r.wheel(1.0f);
  for (std::uint8_t bit : {std::uint8_t{1}, std::uint8_t{4}}) {
    r.press_button(bit);
    r.release_button(bit);
  }
  for (Key k : {Key::ArrowUp, Key::ArrowDown, Key::Enter, Key::Tab}) {
    r.press_key(code(k));
    r.release_key(code(k));
  }
}

struct IntoInput {
  Input& input;
  void pointer(float x, float y) { input.pointer_moved({x, y}); }
  void wheel(float lines) { input.wheel_lines(lines); }
  void press_button(std::uint8_t bit) { input.button_pressed(bit); }
  void release_button(std::uint8_t bit) { input.button_released(bit); }
  void press_key(std::uint8_t key) { input.key_pressed(key, false); }
  void release_key(std::uint8_t key) { input.key_released(key); }
};

void BM_EventsAndPump(benchmark::State& state) {
  Input input(nullptr);
  input.text_input().begin(kFieldText, 0, {0, 0, 300, 24}, false);
  IntoInput into{input};
  for (int warm = 0; warm < 4; ++warm) {
    record_frame(into);
    input.frame();
  }
  const std::uint64_t before = g_allocations.load();
  for (auto _ : state) {
    record_frame(into);
    benchmark::DoNotOptimize(&input.frame());
  }
  const std::uint64_t allocations = g_allocations.load() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (allocations != 0) state.SkipWithError("the pump allocated once warm");
}
BENCHMARK(BM_EventsAndPump);

// The floor: the same events into plain lists, then copied into a reused snapshot with the field's text.
// Each event is a call, as events reach the record one at a time from the window's handler; inlined, the
// compiler would fold the 16 pointer moves into one store and the floor would measure no recording at all.
struct Plain {
  std::vector<std::uint8_t> held, pressed, released;
  std::array<float, 2> pointer_at{};
  float wheel_sum = 0;
  std::uint8_t buttons = 0, buttons_pressed = 0, buttons_released = 0;
  [[gnu::noinline]] void pointer(float x, float y) { pointer_at = {x, y}; }
  [[gnu::noinline]] void wheel(float lines) { wheel_sum -= lines; }
  [[gnu::noinline]] void press_button(std::uint8_t bit) { buttons |= bit, buttons_pressed |= bit; }
  [[gnu::noinline]] void release_button(std::uint8_t bit) { buttons &= static_cast<std::uint8_t>(~bit), buttons_released |= bit; }
  [[gnu::noinline]] void press_key(std::uint8_t key) { held.push_back(key), pressed.push_back(key); }
  [[gnu::noinline]] void release_key(std::uint8_t key) { held.pop_back(), released.push_back(key); }
};

struct Snapshot {
  std::vector<std::uint8_t> held, pressed, released;
  std::string text;
  std::array<float, 2> pointer{};
  float wheel = 0;
  std::uint8_t buttons = 0, buttons_pressed = 0, buttons_released = 0;
};

void BM_CopyIntoReusedSnapshot(benchmark::State& state) {
  Plain plain;
  Snapshot snap;
  for (auto* v : {&plain.held, &plain.pressed, &plain.released, &snap.held, &snap.pressed, &snap.released}) {
    v->reserve(64);
  }
  snap.text.reserve(512);
  for (auto _ : state) {
    record_frame(plain);
    snap.held.assign(plain.held.begin(), plain.held.end());
    snap.pressed.assign(plain.pressed.begin(), plain.pressed.end());
    snap.released.assign(plain.released.begin(), plain.released.end());
    plain.pressed.clear();
    plain.released.clear();
    snap.text.assign(kFieldText);
    snap.pointer = plain.pointer_at;
    snap.wheel = std::exchange(plain.wheel_sum, 0.0f);
    snap.buttons = plain.buttons;
    snap.buttons_pressed = std::exchange(plain.buttons_pressed, 0);
    snap.buttons_released = std::exchange(plain.buttons_released, 0);
    benchmark::DoNotOptimize(&snap);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyIntoReusedSnapshot);

}  // namespace
