/*
 * Turns header lists into QPACK field sections and back through nghttp3, and builds and checks the
 * CONNECT exchange made of them. Outgoing lists go from `connect_request` or `connect_response`
 * through `Encoder::encode`; incoming blocks go through `Decoder::decode` and then to the matching
 * check. A failure on our own side is fatal, while whatever the peer can cause comes back as an
 * error text. Both coders are created with a table capacity of 0, and `encode` enforces that on
 * its output.
 */
#include "ov_platform/net/wt/qpack.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>
#include <nghttp3/nghttp3.h>

#include <algorithm>

namespace ov_platform::net::wt::qpack {
namespace {

// nghttp3 buffers hold memory of its allocator; this returns it when a block has been copied out.
struct Buf {
  // Starts empty; nghttp3 allocates into it during encoding. Copying is deleted because two owners
  // would free the same memory twice.
  nghttp3_buf buf{};
  Buf() { nghttp3_buf_init(&buf); }
  ~Buf() { nghttp3_buf_free(&buf, nghttp3_mem_default()); }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  std::span<const std::uint8_t> bytes() const { return {buf.pos, nghttp3_buf_len(&buf)}; }
};

struct StreamContextFree {
  void operator()(nghttp3_qpack_stream_context* context) const { nghttp3_qpack_stream_context_del(context); }
};

// The view points into the reference-counted buffer, so it must be copied before the buffer's
// reference is dropped.
std::string_view text(nghttp3_rcbuf* buf) {
  const nghttp3_vec vec = nghttp3_rcbuf_get_buf(buf);
  return {reinterpret_cast<const char*>(vec.base), vec.len};
}

// Returns the first field of that name, or null when there is none; later duplicates are not
// looked at. The pointer is into `headers` and lives no longer than that storage.
const Header* field(std::span<const Header> headers, std::string_view name) {
  const auto it = std::find_if(headers.begin(), headers.end(), [&](const Header& h) { return h.name == name; });
  return it == headers.end() ? nullptr : &*it;
}

}  // namespace

void Encoder::Free::operator()(nghttp3_qpack_encoder* encoder) const { nghttp3_qpack_encoder_del(encoder); }
void Decoder::Free::operator()(nghttp3_qpack_decoder* decoder) const { nghttp3_qpack_decoder_del(decoder); }

Encoder::Encoder() {
  nghttp3_qpack_encoder* encoder = nullptr;
  // A hard maximum of 0: the encoder never inserts, so nothing goes on an encoder stream.
  if (nghttp3_qpack_encoder_new(&encoder, 0, nghttp3_mem_default()) != 0) ov_base::fatal("QPACK: no encoder");
  encoder_.reset(encoder);
}

std::vector<std::uint8_t> Encoder::encode(std::int64_t stream_id, std::span<const Header> headers) {
  // These entries borrow the names and values from `headers` without copying, which is enough
  // because encoding finishes within this call.
  std::vector<nghttp3_nv> fields;
  fields.reserve(headers.size());
  for (const Header& h : headers) {
    // nghttp3 takes non-const pointers but only reads through them.
    fields.push_back(nghttp3_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(h.name.data())),
                                reinterpret_cast<std::uint8_t*>(const_cast<char*>(h.value.data())), h.name.size(),
                                h.value.size(), NGHTTP3_NV_FLAG_NONE});
  }
  Buf prefix;
  Buf representations;
  Buf encoder_stream;
  if (nghttp3_qpack_encoder_encode(encoder_.get(), &prefix.buf, &representations.buf, &encoder_stream.buf, stream_id,
                                   fields.data(), fields.size()) != 0) {
    ov_base::fatal("QPACK: encoding failed");
  }
  // Bytes here would have to travel on an encoder stream, which this layer does not have, and the
  // peer could not decode the block without them.
  if (nghttp3_buf_len(&encoder_stream.buf) != 0) ov_base::fatal("QPACK: the encoder used its dynamic table");
  // The prefix has to come first: a decoder reads it before it can interpret the representations.
  std::vector<std::uint8_t> block(prefix.bytes().begin(), prefix.bytes().end());
  block.insert(block.end(), representations.bytes().begin(), representations.bytes().end());
  return block;
}

Decoder::Decoder() {
  nghttp3_qpack_decoder* decoder = nullptr;
  // The two zeros are the dynamic table's capacity and the number of streams that may wait for it.
  if (nghttp3_qpack_decoder_new(&decoder, 0, 0, nghttp3_mem_default()) != 0) ov_base::fatal("QPACK: no decoder");
  decoder_.reset(decoder);
}

std::expected<std::vector<Header>, std::string> Decoder::decode(std::int64_t stream_id,
                                                                std::span<const std::uint8_t> block) {
  // Refused before any parsing: 16384 bytes still pass, 16385 do not.
  if (block.size() > kMaxBlockBytes) return std::unexpected(fmt::format("a header block of {} bytes", block.size()));
  nghttp3_qpack_stream_context* raw = nullptr;
  if (nghttp3_qpack_stream_context_new(&raw, stream_id, nghttp3_mem_default()) != 0) {
    ov_base::fatal("QPACK: no stream context");
  }
  // Owned from here on, so each early return below frees it. It holds the parse state of this one
  // block, which lets a decoder go on to the next block after a bad one.
  const std::unique_ptr<nghttp3_qpack_stream_context, StreamContextFree> context(raw);
  std::vector<Header> headers;
  std::span<const std::uint8_t> rest = block;
  for (;;) {
    nghttp3_qpack_nv nv{};
    std::uint8_t flags = NGHTTP3_QPACK_DECODE_FLAG_NONE;
    // A call consumes `used` bytes and yields at most one field, so the loop goes on with the
    // rest. The final 1 tells nghttp3 that no bytes follow this block.
    const nghttp3_ssize used =
        nghttp3_qpack_decoder_read_request(decoder_.get(), context.get(), &nv, &flags, rest.data(), rest.size(), 1);
    if (used < 0) return std::unexpected(fmt::format("a bad header block ({})", nghttp3_strerror(static_cast<int>(used))));
    rest = rest.subspan(static_cast<std::size_t>(used));
    if ((flags & NGHTTP3_QPACK_DECODE_FLAG_EMIT) != 0) {
      // The strings are copied first because the two decrefs give up our hold on the buffers. The
      // decrefs in turn come before the limit check, so that its early return leaks nothing. A
      // 64th field is kept and a 65th refuses the block.
      Header header{std::string(text(nv.name)), std::string(text(nv.value))};
      nghttp3_rcbuf_decref(nv.name);
      nghttp3_rcbuf_decref(nv.value);
      if (headers.size() == kMaxFields) return std::unexpected("a header block of too many fields");
      headers.push_back(std::move(header));
    }
    if ((flags & NGHTTP3_QPACK_DECODE_FLAG_FINAL) != 0) return headers;
    // With no dynamic table a block can only block by naming entries that will never come.
    if ((flags & NGHTTP3_QPACK_DECODE_FLAG_BLOCKED) != 0) return std::unexpected("a header block names the dynamic table");
    // No progress and no input left would otherwise repeat forever.
    if (used == 0 && rest.empty()) return std::unexpected("a header block cut short");
  }
}

std::vector<Header> connect_request(std::string_view authority) {
  // HTTP/3 wants the pseudo-headers, those with a colon, ahead of the regular fields.
  return {{":method", "CONNECT"},
          {":protocol", "webtransport"},
          {":scheme", "https"},
          {":authority", std::string(authority)},
          {":path", std::string(kPath)},
          {"sec-webtransport-http3-draft02", "1"}};
}

std::expected<void, std::string> check_connect_request(std::span<const Header> headers) {
  const auto is = [&](std::string_view name, std::string_view value) {
    const Header* h = field(headers, name);
    return h != nullptr && h->value == value;
  };
  if (!is(":method", "CONNECT")) return std::unexpected("not a CONNECT");
  if (!is(":protocol", "webtransport")) return std::unexpected("not a WebTransport CONNECT");
  if (!is(":scheme", "https")) return std::unexpected("not https");
  if (!is(":path", kPath)) return std::unexpected("not the WebTransport path");
  // Only the presence of the field is checked; its value may be anything.
  if (field(headers, ":authority") == nullptr) return std::unexpected("no :authority");
  return {};
}

std::vector<Header> connect_response() { return {{":status", "200"}, {"sec-webtransport-http3-draft", "draft02"}}; }

std::expected<void, std::string> check_connect_response(std::span<const Header> headers) {
  const Header* status = field(headers, ":status");
  if (status == nullptr) return std::unexpected("a response without :status");
  // The length test matters: without it `2000` would pass on its first digit.
  if (status->value.size() != 3 || status->value[0] != '2') {
    return std::unexpected(fmt::format("the session was refused with status {}", status->value));
  }
  return {};
}

}  // namespace ov_platform::net::wt::qpack
