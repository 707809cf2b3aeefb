// Decoding a large realm (about 40 MB inflated: 3,000 places, 6,000 buildings, 20,000 persons), reported
// in inflated megabytes per second, beside zlib alone inflating the same body. Target: the decode within 1.5x
// the inflate. The decoded record is freed outside the timing. `BM_DecodeStoredRealm` decodes the same body
// kept in stored blocks, whose inflate is a copy: it shows what the section readers cost on their own.
// Both decodes count `cpu_ms`, the processor time of all their threads a decode, and its page faults.
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace {

struct LargeFile {
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> stored;  // the same body in stored DEFLATE blocks: its inflate is a copy
  std::size_t body_size = 0;
};

// A realm file whose body is kept in stored DEFLATE blocks of at most 65,535 bytes.
std::vector<std::uint8_t> stored_file(const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> file = {'O', 'V', 'R', 'M', 1, 0, 0, 0};
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
  file.insert(file.end(), 4, 0);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(body.size() - at, 65535);
    file.push_back(at + n == body.size() ? 1 : 0);
    file.push_back(static_cast<std::uint8_t>(n & 0xFF));
    file.push_back(static_cast<std::uint8_t>(n >> 8));
    file.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    file.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    file.insert(file.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < body.size());
  return file;
}

const LargeFile& large_file() {
  static const LargeFile large = [] {
    using namespace ov_realm::sample;
    const ov_realm::Realm realm =
        large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1});
    const std::vector<Section> sections = realm_sections(realm);
    const auto body = realm_body(sections);
    LargeFile out{realm_file(body), stored_file(body), body.size()};
    std::fprintf(stderr, "realm: %zu bytes inflated, %zu bytes in the file; sections in file order (tag: kB):",
                 out.body_size, out.file.size());
    for (const Section& s : sections) std::fprintf(stderr, " %u: %zu", s.tag, s.payload.size() / 1000);
    std::fprintf(stderr, "\n");
    return out;
  }();
  return large;
}

// The processor time of every thread of the process so far, finished ones included, in milliseconds, and
// its minor page faults.
struct Usage {
  double cpu_ms = 0;
  long faults = 0;
};
Usage process_usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_minflt};
}

// Decodes `file` once an iteration, handed over as the game's feed hands over the bytes the asset reader
// read (each copy it decodes is made with the timing paused); the record is freed with the timing paused, as
// the inflate beside it keeps its buffer. `cpu_ms` is the processor time of all the decode's threads a decode: on a machine of
// few cores the decode's time cannot fall below it divided by the cores. `page_faults` counts the minor
// faults a decode: the body and the record are fresh memory each time (the body alone is about 10,000
// pages), and each fault's cost is part of that processor time.
void decode_each(benchmark::State& state, const std::vector<std::uint8_t>& file, std::size_t body_size) {
  double cpu_ms = 0;
  long faults = 0;
  std::vector<std::uint8_t> read = file;
  for (auto _ : state) {
    const Usage before = process_usage();
    std::optional<std::expected<ov_realm::Realm, std::string>> realm(ov_realm::decode::decode_realm(std::move(read)));
    if (!*realm) {
      state.SkipWithError((*realm).error().c_str());
      return;
    }
    benchmark::DoNotOptimize((*realm)->places.data());
    state.PauseTiming();
    const Usage after = process_usage();
    cpu_ms += after.cpu_ms - before.cpu_ms;
    faults += after.faults - before.faults;
    // The next copy is made while the record still holds the last one, so the decode finds the heap as one
    // of a borrowed file finds it: the last record's memory (its file's copy with it) free to take again.
    read = file;
    realm.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body_size));
  state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void BM_DecodeRealm(benchmark::State& state) {
  const LargeFile& large = large_file();
  decode_each(state, large.file, large.body_size);
}
BENCHMARK(BM_DecodeRealm)->Unit(benchmark::kMillisecond);

// The same body in stored blocks: the inflate is a copy, so this is about the readers' own cost.
void BM_DecodeStoredRealm(benchmark::State& state) {
  const LargeFile& large = large_file();
  decode_each(state, large.stored, large.body_size);
}
BENCHMARK(BM_DecodeStoredRealm)->Unit(benchmark::kMillisecond);

void BM_InflateOnly(benchmark::State& state) {
  const LargeFile& large = large_file();
  std::vector<std::uint8_t> out(large.body_size);
  for (auto _ : state) {
    z_stream s{};
    inflateInit2(&s, -15);
    s.next_in = const_cast<Bytef*>(large.file.data() + 16);  // zlib does not write its input
    s.avail_in = static_cast<uInt>(large.file.size() - 16);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (inflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
    inflateEnd(&s);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(large.body_size));
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ov_bench::TimesReporter::verdict(reporter.ratio("BM_DecodeRealm", "BM_InflateOnly", 1.5));
  benchmark::Shutdown();
  return 0;
}
