// This file defines the game's side of the storage service: `Blob`, the handle of one storage read or write
// in flight, polled once per frame and never waited on. `blob_take` turns a finished read into text,
// `blob_is_pending` and `retain_pending_blobs` keep a settings file's list of writes short. Failures reach
// the log (target "ov_app::blob"), never the player: a failed read counts as a missing file.
#pragma once

#include "ov_platform/pending.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ov_app::blob {

// The log target of the storage answers.
inline constexpr std::string_view kLogTarget = "ov_app::blob";

// The handle of one storage request: a shared reference to the result slot the storage thread fills once.
// `Blob<ov_platform::DataResult>` is a read, `Blob<ov_platform::DoneResult>` a write.
template <class Result>
using Blob = ov_platform::Pending<Result>;

using ReadBlob = Blob<ov_platform::DataResult>;
using WriteBlob = Blob<ov_platform::DoneResult>;

// A settings file's read: its name and the read's handle, present from the moment the read is queued until
// its answer has been taken.
struct PendingRead {
  std::string name;
  std::optional<ReadBlob> blob;
};

// What `blob_take` found.
struct Taken {
  enum class Kind : std::uint8_t {
    NotReady,  // still pending, or nothing to take (never queued, or already taken)
    NoText,    // no such file, or the read failed
    Text,      // the file's text, in `text`
  };
  Kind kind = Kind::NotReady;
  std::string text;  // UTF-8, malformed bytes replaced by U+FFFD; only for `Text`
};

// Takes a finished read: the file's text, or no text for a missing file or a failed read ("reading {name}:
// {error}" at warning level). Any finished answer releases the handle, so every later call is not ready.
Taken blob_take(PendingRead& read);

// True while the write is pending. A finished write's failure is logged as "saving settings: {error}"; the
// answer is consumed, so the caller drops the handle after a false answer.
bool blob_is_pending(WriteBlob& write);

// Keeps, in order, only the writes still pending; the settings writers call it before queuing another.
void retain_pending_blobs(std::vector<WriteBlob>& writes);

}  // namespace ov_app::blob
