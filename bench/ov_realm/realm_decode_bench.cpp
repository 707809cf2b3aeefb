// Decoding a large realm (about 40 MB inflated: 3,000 places, 6,000 buildings, 20,000 persons), reported
// in inflated megabytes per second, beside zlib alone inflating the same body. Target: the decode within 1.5x
// the inflate.
#include "ov_realm/decode.hpp"
#include "ov_realm/testing/realm_writer.hpp"
#include "ov_realm/testing/sample_realm.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct LargeFile {
  std::vector<std::uint8_t> file;
  std::size_t body_size = 0;
};

const LargeFile& large_file() {
  static const LargeFile large = [] {
    using namespace ov_realm::testing;
    const ov_realm::Realm realm =
        large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1});
    const auto body = realm_body(realm_sections(realm));
    LargeFile out{realm_file(body), body.size()};
    std::fprintf(stderr, "realm: %zu bytes inflated, %zu bytes in the file\n", out.body_size, out.file.size());
    return out;
  }();
  return large;
}

void BM_DecodeRealm(benchmark::State& state) {
  const LargeFile& large = large_file();
  for (auto _ : state) {
    auto realm = ov_realm::decode::decode_realm(large.file);
    if (!realm) {
      state.SkipWithError(realm.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(realm->places.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(large.body_size));
}
BENCHMARK(BM_DecodeRealm)->Unit(benchmark::kMillisecond);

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
