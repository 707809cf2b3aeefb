/*
 * Checks the byte-level HTTP/3 and WebTransport coding against literal bytes and exact error
 * texts, with no socket or connection involved. The tests climb the layers: varints first, then
 * frames and SETTINGS built from them, then stream signals, datagrams and capsules, and last the
 * two stateful readers, which take a stream in pieces. The readers under test report three
 * outcomes: a value, a wait for more bytes that leaves the position alone, or an error. Many cases
 * therefore cut the input short to tell waiting from refusing.
 */
#include "ov_platform/net/wt/h3.hpp"

#include <gtest/gtest.h>

namespace ov_platform::net::wt::h3 {
namespace {

// The cases sit on both sides of a length step. The top two bits of the first byte give the
// length: 63 still fits one byte, while 64 needs two and becomes 0x40 0x40, where the first 0x40
// is only the length mark. Likewise 16383 is the last two-byte value and 16384 takes four.
TEST(QuicVarint, WritesTheShortestFormAndReadsItBack) {
  const struct {
    std::uint64_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0x40, 0x40}},
      {16383, {0x7F, 0xFF}},
      {16384, {0x80, 0x00, 0x40, 0x00}},
      {0x2b603742, {0xAB, 0x60, 0x37, 0x42}},
      {0xc671706a, {0xC0, 0x00, 0x00, 0x00, 0xC6, 0x71, 0x70, 0x6A}},
      {kMaxVarint, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Bytes out;
    write_varint(c.value, out);
    EXPECT_EQ(out, c.bytes);
    std::size_t pos = 0;
    EXPECT_EQ(read_varint(out, pos), c.value);
    EXPECT_EQ(pos, out.size());
    // Every shorter prefix waits for more and leaves the position.
    for (std::size_t cut = 0; cut < out.size(); ++cut) {
      std::size_t at = 0;
      EXPECT_EQ(read_varint(std::span(out).first(cut), at), std::nullopt);
      EXPECT_EQ(at, 0u);
    }
  }
}

// Only the writer must be shortest. 0x40 0x05 spends two bytes on 5, and the reader has to accept
// it.
TEST(QuicVarint, ReadsANonMinimalForm) {
  const Bytes two_bytes_for_five = {0x40, 0x05};
  std::size_t pos = 0;
  EXPECT_EQ(read_varint(two_bytes_for_five, pos), 5u);
}

TEST(Http3Frames, ReadWholeFramesAndWaitForCutOnes) {
  Bytes stream;
  write_frame(FrameType::Headers, Bytes{1, 2, 3}, stream);
  write_frame(FrameType::Data, Bytes{}, stream);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::size_t pos = 0;
    std::vector<std::uint64_t> types;
    for (;;) {
      const auto frame = read_frame(std::span(stream).first(cut), pos);
      // The outer result fails on a broken frame; the inner optional is empty when the bytes run
      // out. A cut must give the second, so it ends the loop without failing the test.
      ASSERT_TRUE(frame);
      if (!*frame) break;
      types.push_back((*frame)->type);
    }
    // The HEADERS frame takes 5 bytes (type, length, three of payload) and the empty DATA frame 2.
    // A cut at 4 thus yields no frame, 5 and 6 yield one, and 7 yields both.
    const std::size_t whole = cut < 5 ? 0 : cut < 7 ? 1 : 2;
    EXPECT_EQ(types.size(), whole);
  }
}

TEST(Http3Frames, RefuseALengthOverTheLimitBeforeItArrives) {
  Bytes stream;
  write_varint(0x01, stream);
  // Only type and length are written, no payload. The reader must refuse on the length alone;
  // waiting for the payload would let a peer make it buffer without bound.
  write_varint(kMaxFramePayload + 1, stream);
  std::size_t pos = 0;
  const auto frame = read_frame(stream, pos);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(), "a frame of 65537 bytes is over 65536");
}

TEST(Http3Settings, OursRoundTripAndAcceptEachOther) {
  const auto decoded = decode_settings(encode_settings(our_settings()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, our_settings());
  // True judges our settings as a server's, the stricter case, since a server must also offer
  // WebTransport.
  EXPECT_TRUE(check_peer_settings(*decoded, true));
  EXPECT_EQ(find(*decoded, setting::kQpackMaxTableCapacity), 0u);
  EXPECT_EQ(find(*decoded, setting::kH3Datagram), 1u);
}

TEST(Http3Settings, RefuseBrokenPayloads) {
  // Joins varints into a raw payload of id and value pairs, so a case can hold what the encoder
  // would not produce, such as an id without its value.
  const auto payload = [](std::initializer_list<std::uint64_t> values) {
    Bytes out;
    for (const std::uint64_t v : values) write_varint(v, out);
    return out;
  };
  const struct {
    const char* name;
    Bytes payload;
    std::string error;
  } cases[] = {
      {"cut short", payload({0x33}), "SETTINGS: a setting is cut short"},
      {"HTTP/2 setting", payload({0x04, 1}), "SETTINGS: HTTP/2 setting 0x4"},
      {"twice", payload({0x33, 1, 0x33, 0}), "SETTINGS: 0x33 given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_settings(c.payload);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

// An empty `error` means the settings must be accepted. The first two rows show that either
// datagram id and either WebTransport id will do; a datagram setting present with value 0 counts
// as absent.
TEST(Http3Settings, APeerMustTakeDatagramsAndAServerWebTransport) {
  const struct {
    const char* name;
    Settings settings;
    bool peer_is_server;
    std::optional<std::string> error;
  } cases[] = {
      {"RFC datagrams, draft-07 sessions", {{setting::kH3Datagram, 1}, {setting::kWebTransportMaxSessions, 1}}, true, {}},
      {"draft-04 datagrams, draft-02 switch", {{setting::kH3DatagramDraft04, 1}, {setting::kEnableWebTransport, 1}}, true, {}},
      {"no datagrams", {{setting::kEnableWebTransport, 1}}, true, "the peer does not take HTTP/3 datagrams"},
      {"datagrams off", {{setting::kH3Datagram, 0}, {setting::kEnableWebTransport, 1}}, true, "the peer does not take HTTP/3 datagrams"},
      {"server without WebTransport", {{setting::kH3Datagram, 1}}, true, "the server does not take WebTransport"},
      {"client needs no WebTransport setting", {{setting::kH3Datagram, 1}}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_peer_settings(c.settings, c.peer_is_server);
    if (c.error) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.error);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

TEST(WebTransportStreams, TheSignalCarriesTheSessionId) {
  Bytes bytes;
  write_bidi_signal(4, bytes);
  // The signal's type 0x41 is 65, over the one-byte limit of 63, so it is written as 0x40 0x41;
  // session id 4 follows in one byte.
  EXPECT_EQ(bytes, (Bytes{0x40, 0x41, 0x04}));
  std::size_t pos = 0;
  // The first two bytes hold the whole type but no session id. The position must stay at 0, or the
  // next read would start in the middle of the signal.
  const auto cut = read_bidi_signal(std::span(bytes).first(2), pos);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, std::nullopt);
  EXPECT_EQ(pos, 0u);
  const auto whole = read_bidi_signal(bytes, pos);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, std::optional<std::uint64_t>(4));
  EXPECT_EQ(pos, 3u);
  // An ordinary request stream opens with a HEADERS frame, type 0x01, which is an error here
  // rather than a wait.
  const Bytes headers_frame = {0x01, 0x00};
  pos = 0;
  const auto refused = read_bidi_signal(headers_frame, pos);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a stream opens with 0x1, not WebTransport's");
}

TEST(WebTransportDatagrams, ThePrefixIsAQuarterOfTheSessionId) {
  Bytes datagram;
  write_datagram_prefix(8, datagram);
  datagram.push_back(0xAA);
  // Session id 8 is sent as 8 / 4 = 2. Request stream ids are multiples of four, so nothing is
  // lost.
  EXPECT_EQ(datagram, (Bytes{0x02, 0xAA}));
  const auto read = read_datagram(datagram);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->session_id, 8u);
  EXPECT_EQ(Bytes(read->payload.begin(), read->payload.end()), Bytes{0xAA});
  // A prefix with nothing after it is a valid, empty datagram for session 0.
  const Bytes only_prefix = {0x00};
  ASSERT_TRUE(read_datagram(only_prefix));
  EXPECT_TRUE(read_datagram(only_prefix)->payload.empty());
  EXPECT_EQ(read_datagram(Bytes{}).error(), "a datagram too short for its session prefix");
  // 0x40 announces a two-byte varint and the second byte is missing. A datagram gets no later
  // bytes, so this is an error, not a wait.
  EXPECT_EQ(read_datagram(Bytes{0x40}).error(), "a datagram too short for its session prefix");
  // The prefix is the largest varint, 2^62 - 1; times four it exceeds any possible stream id.
  EXPECT_EQ(read_datagram(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).error(), "a datagram names no stream");
}

TEST(WebTransportCapsules, ACloseCapsuleCarriesCodeAndReason) {
  Bytes out;
  const std::string reason = "bye";
  write_close_session(4001, std::span(reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()), out);
  std::size_t pos = 0;
  const auto capsule = read_capsule(out, pos);
  ASSERT_TRUE(capsule && *capsule);
  EXPECT_EQ((*capsule)->type, kCloseSessionCapsule);
  const auto close = decode_close_session((*capsule)->value);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->code, 4001u);
  EXPECT_EQ(std::string(close->reason.begin(), close->reason.end()), "bye");
  EXPECT_EQ(decode_close_session(Bytes{0, 0, 1}).error(), "a close capsule too short for its code");
  // Four bytes of code, then a reason one byte over the limit.
  EXPECT_EQ(decode_close_session(Bytes(4 + 1025, 0)).error(), "a close capsule's reason is over 1024 bytes");
}

TEST(Http3ControlStream, MustOpenWithSettings) {
  // Feeds the parts to one fresh reader as stream 3, a server's unidirectional stream, and stops
  // at the first error so that `last` keeps it.
  const auto uni = [](std::initializer_list<Bytes> parts) {
    UniStreams streams(true);
    std::expected<void, std::string> last;
    for (const Bytes& part : parts) {
      last = streams.on_data(3, part);
      if (!last) break;
    }
    return std::pair{std::move(streams), last};
  };
  Bytes good = control_stream_prelude();
  // Byte by byte, the settings arrive whole at the end.
  UniStreams streams(true);
  for (const std::uint8_t b : good) ASSERT_TRUE(streams.on_data(3, Bytes{b}));
  ASSERT_TRUE(streams.peer_settings());
  EXPECT_EQ(*streams.peer_settings(), our_settings());

  // 0x00 is the stream type that marks a control stream; the DATA frame after it stands where
  // SETTINGS must be.
  Bytes data_first = {0x00};
  write_frame(FrameType::Data, Bytes{}, data_first);
  EXPECT_EQ(uni({data_first}).second.error(), "the control stream does not open with SETTINGS");

  Bytes twice = good;
  write_frame(FrameType::Settings, encode_settings(our_settings()), twice);
  EXPECT_EQ(uni({twice}).second.error(), "a second SETTINGS frame");

  // A QPACK encoder stream and an unknown kind are read and dropped.
  UniStreams others(true);
  EXPECT_TRUE(others.on_data(3, Bytes{0x02, 0xFF, 0xFF}));
  EXPECT_TRUE(others.on_data(7, Bytes{0x21, 0x00}));
  EXPECT_FALSE(others.peer_settings());
  // The streams before this one must not have taken the control stream's place, so 11 is accepted
  // as the first and 15 refused as the second.
  EXPECT_TRUE(others.on_data(11, good));
  EXPECT_EQ(others.on_data(15, good).error(), "a second control stream");
}

TEST(Http3ConnectStream, GivesTheHeadersThenTheCapsulesInsideData) {
  Bytes stream;
  write_frame(FrameType::Headers, Bytes{0, 0, 0xD9}, stream);
  Bytes capsule;
  write_close_session(7, Bytes{'o', 'k'}, capsule);
  // The capsule is split across two DATA frames, since frame borders mean nothing to capsules: the
  // reader must join the payloads before it decodes.
  write_frame(FrameType::Data, std::span(capsule).first(3), stream);
  write_frame(FrameType::Data, std::span(capsule).subspan(3), stream);
  ConnectStream reader;
  std::vector<ConnectStream::Event> events;
  for (const std::uint8_t b : stream) {
    auto got = reader.on_data(Bytes{b});
    ASSERT_TRUE(got);
    events.insert(events.end(), got->begin(), got->end());
  }
  // Exactly two events, though the input came in single bytes: an unfinished frame or capsule
  // gives an empty list, not an event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ConnectStream::Event::Kind::Headers);
  // The header block comes out still encoded; QPACK decoding is left to the caller.
  EXPECT_EQ(events[0].headers, (Bytes{0, 0, 0xD9}));
  EXPECT_EQ(events[1].kind, ConnectStream::Event::Kind::Close);
  EXPECT_EQ(events[1].code, 7u);
  EXPECT_EQ(events[1].reason, (Bytes{'o', 'k'}));

  ConnectStream early;
  Bytes data_first;
  write_frame(FrameType::Data, Bytes{1}, data_first);
  EXPECT_EQ(early.on_data(data_first).error(), "DATA before HEADERS on the CONNECT stream");
}

}  // namespace
}  // namespace ov_platform::net::wt::h3
