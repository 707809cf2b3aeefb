/*
 * Checks the polling of storage handles with no storage thread: each test makes a slot, completes
 * it by hand with `complete_pending`, and then polls it. A capturing logger, created before the
 * poll, shows which outcomes write a warning and which stay silent.
 */
#include "ov_app/files/blob.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::blob {
namespace {

using ov_platform::DataResult;
using ov_platform::DoneResult;
using ov_platform::StorageError;
using ov_platform::StorageErrorKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A read whose storage answer has already arrived.
PendingRead answered_read(DataResult answer) {
  ReadBlob slot = ReadBlob::create();
  complete_pending(slot, std::move(answer));
  // The returned handle shares its slot with the local one, so the answer put in above is what the
  // first `blob_take` finds.
  return {"graphics.txt", slot};
}

TEST(BlobTake, TurnsTheBytesIntoTextReplacingMalformedBytes) {
  ov_platform::testing::CapturingLogger logger;
  PendingRead read = answered_read(std::vector<std::uint8_t>{'a', 'b', 'c', 0xFF});
  const Taken taken = blob_take(read);
  EXPECT_EQ(taken.kind, Taken::Kind::Text);
  // 0xFF cannot occur in UTF-8, so that one byte becomes U+FFFD, whose encoding is EF BF BD: four
  // bytes read, six bytes of text.
  EXPECT_EQ(taken.text, "abc\xEF\xBF\xBD");
  EXPECT_FALSE(read.blob.has_value()) << "the handle is released";
  EXPECT_EQ(blob_take(read).kind, Taken::Kind::NotReady) << "taken twice: the second is not ready";
  EXPECT_THAT(logger.records(), IsEmpty());
}

TEST(BlobTake, AMissingFileGivesNoTextAndNoLogLine) {
  ov_platform::testing::CapturingLogger logger;
  // A successful answer holding an empty optional, which is how a missing file differs from the
  // `std::unexpected` of a failed read.
  PendingRead read = answered_read(DataResult(std::nullopt));
  EXPECT_EQ(blob_take(read).kind, Taken::Kind::NoText);
  EXPECT_FALSE(read.blob.has_value());
  EXPECT_THAT(logger.records(), IsEmpty());
}

TEST(BlobTake, AFailedReadGivesNoTextAndOneWarning) {
  ov_platform::testing::CapturingLogger logger;
  PendingRead read = answered_read(std::unexpected(StorageError{StorageErrorKind::Failed, "Is a directory"}));
  EXPECT_EQ(blob_take(read).kind, Taken::Kind::NoText);
  EXPECT_THAT(logger.records(), ElementsAre("WARN ov_app::blob: reading graphics.txt: storage: Is a directory"));
}

TEST(BlobTake, APendingReadOrNoHandleIsNotReadyAndKeepsTheHandle) {
  PendingRead read{"settings.txt", ReadBlob::create()};
  EXPECT_EQ(blob_take(read).kind, Taken::Kind::NotReady);
  ASSERT_TRUE(read.blob.has_value());
  // Zero bytes are still a present vector, so the read ends as `Text` with an empty string and not
  // as `NoText`.
  complete_pending(*read.blob, DataResult(std::vector<std::uint8_t>{}));
  const Taken empty = blob_take(read);
  EXPECT_EQ(empty.kind, Taken::Kind::Text) << "an empty file is a text";
  EXPECT_EQ(empty.text, "");
  PendingRead never{"keys.txt", std::nullopt};
  EXPECT_EQ(blob_take(never).kind, Taken::Kind::NotReady);
}

TEST(RetainPendingBlobs, KeepsOnlyThePendingWritesInOrderAndLogsEachFailureOnce) {
  ov_platform::testing::CapturingLogger logger;
  WriteBlob first = WriteBlob::create();
  WriteBlob failed = WriteBlob::create();
  WriteBlob done = WriteBlob::create();
  WriteBlob last = WriteBlob::create();
  complete_pending(failed, DoneResult(std::unexpected(StorageError{StorageErrorKind::Failed, "No space"})));
  complete_pending(done, DoneResult{});
  // The vector holds copies of the handles, which share their slots with the locals: `failed` and
  // `done` are already answered, `first` and `last` still pending.
  std::vector<WriteBlob> writes{first, failed, done, last};
  retain_pending_blobs(writes);
  ASSERT_EQ(writes.size(), 2u);
  // After the first pass `writes` is {first, last}, so this completes `first`; the second pass
  // drops it and moves `last` to index 0.
  complete_pending(writes[0], DoneResult{});
  retain_pending_blobs(writes);
  ASSERT_EQ(writes.size(), 1u) << "the first finished, the last is still pending";
  EXPECT_EQ(writes[0].take(), std::nullopt);
  // Two passes but one line: the failed write left the list in the first pass, so the second had
  // nothing of it to report.
  EXPECT_THAT(logger.records(), ElementsAre("WARN ov_app::blob: saving settings: storage: No space"));
}

}  // namespace
}  // namespace ov_app::blob
