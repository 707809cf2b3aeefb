// Decoding a typical chunk file (a full height grid, water, both ground grids, 300 placements of 24 models,
// a cave layer, three meshes, a kit draw list of four houses, 300 collider entries, 60 props and 6 insides)
// on one thread, in chunks per second, beside the raw inflate of the same body that the reader starts with.
// Target: the read within 2x the inflate.
// `page_faults` counts the minor faults per chunk: the reader frees everything it allocates, and when the
// allocator gives that memory back to the system each chunk pays again for fresh pages, which moves the
// figure by tens of microseconds; a number near 0 means the heap is reused.
#include "ov_platform/inflate.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

namespace {

using namespace ov_world;

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

const std::vector<std::uint8_t>& typical_file() {
  static const std::vector<std::uint8_t> file = sample::write_chunk_file(sample::typical_chunk({3, -2}));
  return file;
}

void BM_ReadChunkFile(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = typical_file();
  const long faults_before = minor_faults();
  for (auto _ : state) {
    auto read = chunk_file::read_chunk_file(file, {3, -2});
    if (read.problem) std::abort();
    benchmark::DoNotOptimize(read);
  }
  const long faults = minor_faults() - faults_before;
  state.SetItemsProcessed(state.iterations());  // chunks
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["page_faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadChunkFile);

void BM_InflateChunkBody(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = typical_file();
  const std::uint32_t body_size = static_cast<std::uint32_t>(file[16]) | static_cast<std::uint32_t>(file[17]) << 8 |
                                  static_cast<std::uint32_t>(file[18]) << 16 |
                                  static_cast<std::uint32_t>(file[19]) << 24;
  const std::span<const std::uint8_t> stream = std::span(file).subspan(chunk_file::kHeaderSize);
  for (auto _ : state) {
    auto body = ov_platform::inflate::inflate_raw(stream, body_size);
    if (!body) std::abort();
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(state.iterations());  // chunk bodies
  state.counters["body_bytes"] = static_cast<double>(body_size);
}
BENCHMARK(BM_InflateChunkBody);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ov_bench::TimesReporter::verdict(reporter.ratio("BM_ReadChunkFile", "BM_InflateChunkBody", 2.0));
  benchmark::Shutdown();
  return 0;
}
