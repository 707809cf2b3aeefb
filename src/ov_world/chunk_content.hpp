// This file defines `ChunkContent`, the component that carries a chunk's decoded content on its chunk
// entity: the one hand-over point between chunk loading (chunk_loading.hpp) and everything that reads chunk
// content. The content is made once and shared, never copied: the component holds a `LaneAttachment`, so
// presenters attach the very same record to their lane messages under its id, with the chunk's wire form
// as its body (record_codecs.hpp).
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_world/chunk_data.hpp"

#include <cstdint>
#include <memory>

namespace ov_world::chunk_data {

// A chunk's decoded content. Inserted once per chunk entity by the loading system and never changed or
// replaced; a copy shares the same record and id.
struct ChunkContent {
  std::shared_ptr<const ov_platform::LaneAttachment> attachment;

  // Wraps `data` in a new shared record with a fresh attachment id; the data is moved, not copied.
  static ChunkContent make(ChunkData data);

  std::shared_ptr<const ChunkData> data() const { return attachment->data<ChunkData>(); }
  // The data without a share of it, valid while this component holds it.
  const ChunkData* get() const { return attachment->get<ChunkData>(); }
  std::uint32_t id() const { return attachment->id(); }
};

}  // namespace ov_world::chunk_data
