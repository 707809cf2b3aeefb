/*
 * Moves the decoded data into one shared const record, which the codec wraps as the attachment.
 */
#include "ov_world/chunk_content.hpp"

#include "ov_world/record_codecs.hpp"

#include <utility>

namespace ov_world::chunk_data {

ChunkContent ChunkContent::make(ChunkData data) {
  return {record_codecs::chunk_data_attachment(std::make_shared<const ChunkData>(std::move(data)))};
}

}  // namespace ov_world::chunk_data
