/*
 * Carries each interface picture from a requested file to a decoded image. Once a frame,
 * `pictures_frame` matches file replies to slots by request number and decode outcomes by job
 * number, then counts what is still on its way. `decode_again` joins at the decode step through
 * the same `submit`, using the bytes the slot still holds. A failed read or decode ends in
 * `GivenUp`, which nothing here leaves.
 */
#include "ov_app/ui/pictures.hpp"

#include "ov_base/log.hpp"

#include <limits>
#include <utility>

namespace ov_app::ui::pictures {
namespace {

// Tells the slots apart by address, so `slot` must be one of the two inside `pictures`, not a
// copy.
std::string_view name_of(const UiPictures& pictures, const PictureSlot& slot) {
  return &slot == &pictures.atlas ? "ui/atlas.png" : "ui/items.png";
}

// Needs `slot.bytes` set, as it is dereferenced. Both slots draw from one job counter, so an
// outcome's number fits at most one of them.
void submit(UiPictures& pictures, PictureSlot& slot) {
  if (!pictures.queue) pictures.queue = std::make_shared<files::image_decode::DecodeQueue>();
  const std::uint64_t job = pictures.next_job++;
  ++pictures.uncollected;
  files::image_decode::spawn_decode_job(pictures.queue, job, *slot.bytes);
  slot.decoding = job;
}

}  // namespace

void decode_again(UiPictures& pictures, PictureSlot& slot) {
  if (slot.file != PictureSlot::File::Held || slot.decoding || !slot.bytes) return;
  submit(pictures, slot);
}

bool settled(const PictureSlot& slot) {
  return slot.uploaded || slot.decoded != nullptr || slot.file == PictureSlot::File::GivenUp;
}

std::uint32_t pictures_frame(UiPictures& pictures) {
  for (ov_platform::assets::AssetReply& reply : pictures.reader.collect()) {
    auto waits = [&](const PictureSlot& slot) {
      return slot.file == PictureSlot::File::Requested && slot.request == reply.number;
    };
    PictureSlot* slot = waits(pictures.atlas) ? &pictures.atlas : waits(pictures.items) ? &pictures.items : nullptr;
    if (slot == nullptr) continue;
    if (!reply.result) {
      ov_base::log(ov_base::LogLevel::Error, kLogTarget, "{}: {}", reply.path,
                   ov_platform::assets::to_string(reply.result.error()));
      slot->file = PictureSlot::File::GivenUp;
      continue;
    }
    slot->bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*reply.result));
    slot->file = PictureSlot::File::Held;
    submit(pictures, *slot);
  }
  if (pictures.queue) {
    for (files::image_decode::DecodeOutcome& outcome : files::image_decode::run_decode_jobs(*pictures.queue, pictures.uncollected)) {
      auto decodes = [&](const PictureSlot& slot) { return slot.decoding == outcome.job; };
      PictureSlot* slot = decodes(pictures.atlas) ? &pictures.atlas : decodes(pictures.items) ? &pictures.items : nullptr;
      if (slot == nullptr) continue;
      // Cleared before the result is looked at, so a failed decode also stops counting as pending.
      slot->decoding.reset();
      if (!outcome.result) {
        ov_base::log(ov_base::LogLevel::Error, kLogTarget, "{}: {}", name_of(pictures, *slot), outcome.result.error());
        slot->file = PictureSlot::File::GivenUp;
        slot->bytes.reset();
        continue;
      }
      slot->decoded = std::make_shared<const ov_assets::image::DecodedImage>(std::move(*outcome.result));
    }
  }
  // Atlas still being read and items decoding gives 2; one decoded and the other given up gives 0.
  std::uint32_t pending = 0;
  for (const PictureSlot* slot : {&pictures.atlas, &pictures.items}) {
    if (slot->file == PictureSlot::File::Requested || slot->decoding) ++pending;
  }
  return pending;
}

}  // namespace ov_app::ui::pictures
