// Speed targets of the self-updater, each measured beside its reference in one run:
// - the signature check of a 64 MiB manifest stays within 1.1x of SHA-512 over the same bytes (the check
//   hashes the message once, straight from the buffer, and copies nothing);
// - a 256 MiB pack fetched and split on loopback stays within 1.5x of downloading it to a null sink.
#include "ov_update/apply.hpp"
#include "ov_update/signature.hpp"
#include "ov_update/testing/release.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

namespace {

using ov_update::testing::Release;
using ov_update::testing::SigningKey;

constexpr std::size_t kManifestBytes = 64u << 20;
constexpr std::size_t kPackBytes = 256u << 20;
constexpr std::size_t kPackFiles = 64;

const std::string& big_manifest() {
  // Not JSON: the reader refuses it at its first byte, so the time is the signature check's.
  static const std::string text(kManifestBytes, 'm');
  return text;
}

void BM_Sha512Reference(benchmark::State& state) {
  const std::string& text = big_manifest();
  unsigned char digest[crypto_hash_sha512_BYTES];
  for (auto _ : state) {
    crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Sha512Reference)->Unit(benchmark::kMillisecond);

void BM_VerifyManifest(benchmark::State& state) {
  static const SigningKey key;
  const std::string& text = big_manifest();
  const std::string signature = key.sign(text);
  const auto sig = std::span(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    state.ResumeTiming();
    auto verified = ov_update::verify_manifest(std::move(bytes), sig, key.public_key());
    if (verified || verified.error().kind() != ov_update::UpdateError::Kind::Unreadable) state.SkipWithError("not verified");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VerifyManifest)->Unit(benchmark::kMillisecond);

// A loopback service holding one 256 MiB pack of 64 files.
struct PackService {
  PackService() : service(ca) {
    std::vector<Release::Entry> entries;
    for (std::size_t i = 0; i < kPackFiles; ++i) {
      std::string content(kPackBytes / kPackFiles, static_cast<char>('a' + i % 26));
      content[0] = static_cast<char>(i);
      entries.push_back({"data/" + std::to_string(i) + ".bin", std::move(content)});
    }
    release.pack(std::move(entries));
    service.publish(release, key);
    settings.tls.extra_roots_pem = ca.root_pem();
    const std::string text = release.json();
    auto parsed = ov_update::manifest::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    manifest = std::make_shared<const ov_update::manifest::Manifest>(std::move(*parsed));
    pack_url = service.base() + "/files/" + ov_update::sha256_hex(manifest->packs[0].sha256);
  }

  ov_host::serve::TestCa ca;
  SigningKey key;
  ov_update::testing::UpdateService service;
  Release release{2};
  ov_platform::net::DownloadSettings settings;
  std::shared_ptr<const ov_update::manifest::Manifest> manifest;
  std::string pack_url;
};

PackService& pack_service() {
  static PackService service;
  return service;
}

void BM_PackToNullSink(benchmark::State& state) {
  PackService& s = pack_service();
  ov_platform::net::DownloadShare share;
  for (auto _ : state) {
    const auto got = ov_platform::net::download(s.settings, share, s.pack_url, kPackBytes,
                                                [](std::span<const std::uint8_t>) -> std::expected<void, ov_platform::net::IoError> {
                                                  return {};
                                                });
    if (!got) state.SkipWithError(got.error().text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(BM_PackToNullSink)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_PackFetchAndSplit(benchmark::State& state) {
  PackService& s = pack_service();
  ov_platform::net::DownloadShare share;
  std::atomic<std::uint64_t> done{0};
  ov_platform::testing::ScratchDir root;
  const std::string base = s.service.base();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(root.path() / "versions");
    auto plan = ov_update::build_plan(root.path(), s.manifest, std::nullopt);
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    const std::size_t pack_step = plan->steps.size() - 1;
    // The binary is not what is measured: put it in place so its step finds it.
    ov_platform::testing::write_text(ov_update::version_dir(root.path(), 2) / "ombrevel", "ombrevel binary");
    state.ResumeTiming();
    ov_update::FetchContext context{base, s.settings, share, done};
    if (auto applied = ov_update::apply_step(*plan, pack_step, context); !applied) {
      state.SkipWithError(applied.error().text().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(BM_PackFetchAndSplit)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

namespace {

// The pack's download alone, through the hashing writer to its file: the split's share is the difference.
void BM_PackFetchOnly(benchmark::State& state) {
  PackService& s = pack_service();
  ov_platform::net::DownloadShare share;
  std::atomic<std::uint64_t> done{0};
  ov_platform::testing::ScratchDir root;
  const std::string base = s.service.base();
  for (auto _ : state) {
    ov_update::FetchContext context{base, s.settings, share, done};
    if (auto fetched = ov_update::fetch_file(root.path() / "0.pack.part", s.manifest->packs[0].sha256, kPackBytes,
                                             context, true);
        !fetched) {
      state.SkipWithError(fetched.error().text().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(BM_PackFetchOnly)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
