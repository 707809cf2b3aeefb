// This file defines the wire forms of the "ground-mesh" lane, which builds terrain chunk meshes on the job
// pool: the job input (four shared records, sent once each as attachments and named by id in the bytes),
// its encoder, and the decoder of a job's answer: no mesh, or the vertices, the lowest and highest height,
// optional indices and an optional solids part (the solid vertices with their lowest and highest y).
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_world/ground_mesh.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::terrain {

// The lane's name.
inline constexpr std::string_view kGroundMeshLane = "ground-mesh";

// A ground-mesh job: the chunk content and the falls data are always sent; the region map and the decoded
// paving only once they are loaded. Equal objects (same id) travel once.
struct GroundJob {
  std::shared_ptr<const ov_platform::LaneAttachment> content;  // the chunk's content; required
  std::shared_ptr<const ov_platform::LaneAttachment> falls;    // chunks/falls.txt's shared data; required
  std::shared_ptr<const ov_platform::LaneAttachment> regions;  // the region map, or null
  std::shared_ptr<const ov_platform::LaneAttachment> paving;   // chunks/paving.bin's cells, or null
};

// The mesh records are the ground mesh job's own (ov_world/ground_mesh.hpp); the vertex and solid records
// travel as their plain bytes.
using ov_world::ground::GroundMesh;
using ov_world::ground::GroundVertex;
using ov_world::ground::SolidVertex;

// A job's answer: the mesh, or nothing when the chunk has no ground.
using GroundAnswer = std::optional<GroundMesh>;

// The request bytes (content id, regions flag and id, falls id, paving flag and id: 10 to 18 bytes) and the
// attachments in the order their ids are written, each object once. A job without content or falls is a
// broken invariant.
ov_platform::LaneMessage encode_ground_job(const GroundJob& job);

// A job's answer from its bytes, or the reader's error text; bytes after the answer are an error.
std::expected<GroundAnswer, std::string> decode_ground_answer(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::terrain
