// Throughput of the network coding: u32 and u64 varints of mixed widths (1 to 5 bytes), decoded and encoded,
// against a plain LEB128 loop; and a typical stream of server messages decoded (and, with the test encoder,
// encoded), and of client messages encoded. Figures are bytes of wire form per second.
#include "ov_net/codec/messages.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_net/frame.hpp"
#include "ov_net/testing/samples.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace ov_net;
using codec::Bytes;

constexpr std::size_t kValues = 1 << 20;

// Values whose varints are 1 to 5 bytes long, each width equally likely, in random order (`full_range`:
// uniformly random 32-bit values instead, nearly all of them 5 bytes long).
template <class T>
std::vector<T> mixed_values(bool full_range = false) {
  std::mt19937_64 random(12345);
  std::vector<T> values(kValues);
  for (T& v : values) {
    if (full_range) {
      v = static_cast<T>(random() & 0xFFFFFFFFu);
      continue;
    }
    const unsigned width = static_cast<unsigned>(random() % 5);  // 0 to 4: a 1- to 5-byte varint
    const std::uint64_t lo = width == 0 ? 0 : std::uint64_t{1} << (7 * width);
    const std::uint64_t hi = width == 4 ? 0xFFFFFFFFull : (std::uint64_t{1} << (7 * (width + 1))) - 1;
    v = static_cast<T>(lo + random() % (hi - lo + 1));
  }
  return values;
}

template <class T>
Bytes encoded(const std::vector<T>& values) {
  Bytes out;
  for (T v : values) codec::write_varint_u64(out, v);
  return out;
}

template <class T>
void BM_VarintDecode(benchmark::State& state) {
  const Bytes bytes = encoded(mixed_values<T>(state.range(0) != 0));
  for (auto _ : state) {
    codec::Cursor c(bytes);
    std::uint64_t sum = 0;
    while (c.remaining != 0) {
      if constexpr (sizeof(T) == 4) {
        sum += *codec::read_varint_u32(c);
      } else {
        sum += *codec::read_varint_u64(c);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The reference: a plain LEB128 loop with no bounds or width checks at all.
template <class T>
void BM_PlainLeb128Decode(benchmark::State& state) {
  const Bytes bytes = encoded(mixed_values<T>(state.range(0) != 0));
  for (auto _ : state) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* end = p + bytes.size();
    std::uint64_t sum = 0;
    while (p < end) {
      T value = 0;
      unsigned shift = 0;
      std::uint8_t b;
      do {
        b = *p++;
        value |= static_cast<T>(b & 0x7F) << shift;
        shift += 7;
      } while (b & 0x80);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <class T>
void BM_VarintEncode(benchmark::State& state) {
  const std::vector<T> values = mixed_values<T>();
  Bytes out;
  out.reserve(values.size() * 5);
  for (auto _ : state) {
    out.clear();
    for (T v : values) {
      if constexpr (sizeof(T) == 4) {
        codec::write_varint_u32(out, v);
      } else {
        codec::write_varint_u64(out, v);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

template <class T>
void BM_PlainLeb128Encode(benchmark::State& state) {
  const std::vector<T> values = mixed_values<T>();
  Bytes out;
  out.reserve(values.size() * 5);
  for (auto _ : state) {
    out.clear();
    for (T v : values) {
      while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
      }
      out.push_back(static_cast<std::uint8_t>(v));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// Argument 0: widths 1 to 5 mixed evenly; 1: full-range 32-bit values.
BENCHMARK_TEMPLATE(BM_VarintDecode, std::uint32_t)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_PlainLeb128Decode, std::uint32_t)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_VarintDecode, std::uint64_t)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_PlainLeb128Decode, std::uint64_t)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_VarintEncode, std::uint32_t);
BENCHMARK_TEMPLATE(BM_PlainLeb128Encode, std::uint32_t);
BENCHMARK_TEMPLATE(BM_VarintEncode, std::uint64_t);
BENCHMARK_TEMPLATE(BM_PlainLeb128Encode, std::uint64_t);

// A typical second of a session's receiving side, as message kinds go: snapshot parts (most bytes), voice
// from two speakers, pongs, chat and member and notice updates on the reliable lane.
struct Received {
  frame::Lane lane;
  codec::ServerMessage message;
};

std::vector<Received> typical_stream() {
  std::mt19937 random(99);
  const auto samples = testing::sample_server_messages();
  std::vector<Received> stream;
  for (std::uint32_t tick = 0; tick < 30; ++tick) {
    const std::size_t snapshot = 600 + random() % 1200;
    const auto parts = ov_host::messages::split_into_parts(Bytes(snapshot, 0x42), tick, 1, 2, 1100);
    for (const codec::host::SnapshotPart& part : parts) stream.push_back({frame::Lane::Latest, part});
    if (tick % 2 == 0) {
      stream.push_back({frame::Lane::Latest, codec::host::Voice{3, static_cast<std::uint16_t>(tick), Bytes(80, 1)}});
      stream.push_back({frame::Lane::Latest, codec::host::Voice{5, static_cast<std::uint16_t>(tick), Bytes(120, 2)}});
    }
  }
  stream.push_back({frame::Lane::Latest, codec::host::Pong{7}});
  for (std::size_t tag : {3, 6, 11, 14, 7, 12}) stream.push_back({frame::Lane::Reliable, samples[tag]});
  return stream;
}

// The control kinds alone (every kind but parts and voice), where the field readers do all the work.
std::vector<Received> control_stream() {
  std::vector<Received> stream;
  for (const codec::ServerMessage& m : testing::sample_server_messages()) {
    const auto tag = static_cast<std::uint8_t>(m.index());
    if (tag == 4 || tag == 17) continue;
    stream.push_back({codec::server_lane(tag), m});
  }
  return stream;
}

void decode_stream(benchmark::State& state, const std::vector<Received>& stream) {
  std::vector<std::pair<frame::Lane, Bytes>> wire;
  std::size_t total = 0;
  for (const Received& r : stream) {
    wire.emplace_back(r.lane, ov_host::messages::server_bytes(r.message));
    total += wire.back().second.size();
  }
  for (auto _ : state) {
    for (const auto& [lane, bytes] : wire) {
      auto message = codec::decode_message(bytes, lane);
      benchmark::DoNotOptimize(message);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * wire.size()), benchmark::Counter::kIsRate);
}

void BM_ServerStreamDecode(benchmark::State& state) { decode_stream(state, typical_stream()); }
void BM_ServerControlDecode(benchmark::State& state) { decode_stream(state, control_stream()); }

// The reliable lane read as a stream: frames cut and their messages decoded.
void BM_ServerReliableFramesDecode(benchmark::State& state) {
  Bytes stream;
  for (int i = 0; i < 20; ++i) {
    for (const Received& r : control_stream()) {
      if (r.lane == frame::Lane::Reliable) frame::write_frame(ov_host::messages::server_bytes(r.message), stream);
    }
  }
  for (auto _ : state) {
    std::uint64_t pos = 0;
    while (true) {
      const auto next = frame::read_frame(stream, pos);
      if (!next || !*next) break;
      auto message = codec::decode_message(**next, frame::Lane::Reliable);
      benchmark::DoNotOptimize(message);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_ServerStreamEncode(benchmark::State& state) {
  const auto stream = typical_stream();
  Bytes out;
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const Received& r : stream) {
      out.clear();
      ov_host::messages::encode_server_message(r.message, out);
      total += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// The client's sending side of one second: 30 inputs of 4 records, a ping, voice, a chat line.
void BM_ClientStreamEncode(benchmark::State& state) {
  auto samples = testing::sample_client_messages();
  std::vector<codec::ClientMessage> stream;
  codec::InputRecord record;
  record.sticks = {0.3, -0.7};
  record.values = {1.25, 3.5};
  record.buttons[1] = true;
  record.number = 1000;
  for (std::uint32_t tick = 0; tick < 30; ++tick) {
    codec::client::Input input;
    input.tick = tick;
    input.replica = tick - 3;
    input.records = std::vector<codec::InputRecord>(4, record);
    stream.emplace_back(std::move(input));
    if (tick % 2 == 0) stream.emplace_back(codec::client::Speak{static_cast<std::uint16_t>(tick), Bytes(100, 9)});
  }
  stream.emplace_back(codec::client::Ping{1});
  stream.emplace_back(samples[3]);
  Bytes out;
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const codec::ClientMessage& m : stream) {
      out.clear();
      codec::encode_message(m, out);
      total += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

BENCHMARK(BM_ServerStreamDecode);
BENCHMARK(BM_ServerControlDecode);
BENCHMARK(BM_ServerReliableFramesDecode);
BENCHMARK(BM_ServerStreamEncode);
BENCHMARK(BM_ClientStreamEncode);

}  // namespace
