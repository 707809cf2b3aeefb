/*
 * Writes a clip job as bytes and reads a job's answer back, field by field in wire order. Each
 * `OV_TRY` leaves at the first failed read with the reader's error text, so a cut message never
 * yields a half-filled answer.
 */
#include "ov_app/sound_files/clip_codec.hpp"

#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

namespace ov_app::sound_files {
namespace {

using ov_platform::wire::Reader;

std::expected<Clip, std::string> read_clip(Reader& in) {
  Clip clip;
  OV_TRY(clip.sample_rate, in.read_f32());
  OV_TRY(const std::uint64_t samples, in.read_len());
  OV_TRY(clip.samples, in.read_records<float>(samples));
  OV_TRY(const std::uint64_t takes, in.read_len());
  // The count is at most the bytes left, so this reserve is bounded by the message's size.
  clip.takes.reserve(static_cast<std::size_t>(takes));
  for (std::uint64_t i = 0; i < takes; ++i) {
    Take take;
    OV_TRY(take.start, in.read_u32());
    OV_TRY(take.length, in.read_u32());
    clip.takes.push_back(take);
  }
  return clip;
}

}  // namespace

ov_platform::LaneMessage encode_clip_job(const ClipJob& job) {
  ov_platform::wire::Writer out;
  out.write_u8(job.slot);
  out.write_bytes(job.file);
  return {out.take(), {}};
}

std::expected<ClipAnswer, std::string> decode_clip_answer(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  ClipAnswer answer;
  OV_TRY(answer.slot, in.read_u8());
  OV_TRY(const std::uint8_t failed, in.read_u8());
  // Any nonzero flag means that error text follows instead of a clip.
  if (failed != 0) {
    OV_TRY(answer.outcome, in.read_string());
  } else {
    OV_TRY(answer.outcome, read_clip(in));
  }
  // An empty clip's answer is 1 + 1 + 4 + 8 + 8 = 22 bytes; a 23rd gives "1 bytes left over".
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return answer;
}

}  // namespace ov_app::sound_files
