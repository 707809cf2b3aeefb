/*
 * Keeps the books for portrait pictures and paints nothing itself. Small portraits go through
 * `portrait_of`, which finds or takes a cell by hash, and large figures through `show_live`, which
 * flags a slot for redraw. `sync_portraits` then moves both kinds from waiting to painting and,
 * one call later, to ready. It must run once a frame after the screens have asked, since its frame
 * number is what the eviction in `portrait_of` measures age by.
 */
#include "ov_app/ui/portrait.hpp"

namespace ov_app::ui::portrait {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t step(std::uint64_t h, std::uint64_t v) { return (h ^ v) * kPrime; }

}  // namespace

std::uint64_t portrait_hash(const PortraitDesc& desc) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t field : desc.appearance.fields) h = step(h, field);
  h = step(h, desc.appearance.helmet);
  for (const std::uint8_t byte : desc.extra) h = step(h, byte);
  for (const PortraitGear& gear : desc.gear) {
    h = step(h, static_cast<std::uint64_t>(gear.item) + 1);
    // 0x100000000 lies just above the 32-bit range, so an absent variant differs from every
    // present one, 0 included.
    h = step(h, gear.variant ? static_cast<std::uint64_t>(*gear.variant) : 0x100000000ull);
  }
  return h;
}

// Slot 31: column 7 gives x = 896, row 3 gives y = 512 + 384 = 896, so the rectangle runs from
// 0.875 to 1 both ways.
std::array<float, 4> cell_uv(std::size_t index) {
  const float x = static_cast<float>((index % 8) * 128);
  const float y = static_cast<float>(512 + (index / 8) * 128);
  return {x / 1024.0f, y / 1024.0f, (x + 128.0f) / 1024.0f, (y + 128.0f) / 1024.0f};
}

std::array<float, 4> large_uv(std::size_t index) {
  const float x = static_cast<float>(index * kLargeSide);
  constexpr float side = static_cast<float>(kLargeSide);
  return {x / 1024.0f, 0.0f, (x + side) / 1024.0f, side / 1024.0f};
}

// The old looks and clock stay behind; clearing `present` is enough to make the next `show_live`
// count as fresh and repaint.
void release_large(PortraitState& state, std::size_t index) {
  LargeSlot& slot = state.large[index];
  slot.present = false;
  slot.redraw = false;
  slot.painting = false;
  slot.ready = false;
}

std::uint8_t show_live(LargeSlot& slot, const ov_rules::looks::Looks& looks, const std::array<std::uint8_t, 5>& worn,
                       const std::vector<HeldItem>& held, float yaw, float clock) {
  const bool fresh = !slot.present;
  // The clock is held against the last one recorded for a painting, not last frame's, so small
  // steps add up. With a step of 1/30 s, frames 0.02 s apart repaint at 0.04 s, not at 0.02 s.
  const bool changed = fresh || !(slot.looks == looks) || slot.worn != worn || slot.held != held || slot.yaw != yaw ||
                       clock < slot.time || clock - slot.time >= kLiveStep;
  slot.present = true;
  if (changed) {
    slot.looks = looks;
    slot.worn = worn;
    slot.held = held;
    slot.yaw = yaw;
    slot.time = clock;
    slot.redraw = true;
  }
  if (!slot.ready) return kLiveWaiting;
  return slot.redraw || slot.painting ? kLiveBehind : kLiveShown;
}

bool shown_this_frame(const LargeSlot& slot) { return slot.present && (slot.ready || slot.painting || slot.redraw); }

std::optional<std::array<float, 4>> portrait_of(PortraitState& state, const PortraitDesc& desc) {
  const std::uint64_t hash = portrait_hash(desc);
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < state.slots.size() && !at; ++i) {
    if (state.slots[i].hash == hash) at = i;
  }
  if (!at) {
    if (state.slots.size() < kPortraitSlots) {
      at = state.slots.size();
      state.slots.emplace_back();
    } else {
      for (std::size_t i = 0; i < state.slots.size(); ++i) {
        // A cell in painting is passed over, so the picture under way stays with its description.
        // Among the rest the longest unasked wins, the lowest index on a tie.
        if (state.slots[i].painting) continue;
        if (!at || state.slots[i].last_used < state.slots[*at].last_used) at = i;
      }
      // Every cell is being painted or was asked for this frame: none is given up.
      if (!at || state.slots[*at].last_used == state.frame) return std::nullopt;
    }
    PortraitSlot& slot = state.slots[*at];
    slot.desc = desc;
    slot.hash = hash;
    slot.ready = false;
    slot.painting = false;
  }
  PortraitSlot& slot = state.slots[*at];
  slot.last_used = state.frame;
  if (!slot.ready) return std::nullopt;
  return cell_uv(*at);
}

PaintList sync_portraits(PortraitState& state) {
  PaintList paint;
  // Finishes last frame's cells before new ones are picked; otherwise a cell marked below would
  // turn ready in the same call.
  for (PortraitSlot& slot : state.slots) {
    if (!slot.painting) continue;
    slot.painting = false;
    slot.ready = true;
  }
  for (std::size_t i = 0; i < state.slots.size() && paint.count < kPaintsPerFrame; ++i) {
    PortraitSlot& slot = state.slots[i];
    if (slot.ready || slot.painting) continue;
    slot.painting = true;
    paint.slots[paint.count++] = i;
  }
  for (std::size_t i = 0; i < kLargeSlots; ++i) {
    LargeSlot& slot = state.large[i];
    // `ready` stays set through a repaint, so the earlier picture can be shown meanwhile. A slot
    // released while painting has lost its flag and does not become ready here.
    if (slot.painting) {
      slot.painting = false;
      slot.ready = true;
    }
    if (!slot.present || !slot.redraw) continue;
    slot.redraw = false;
    slot.painting = true;
    paint.large[i] = true;
  }
  ++state.frame;
  return paint;
}

}  // namespace ov_app::ui::portrait
