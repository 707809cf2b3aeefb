/*
 * Turns a manifest and the state of the install root into a `Plan`. `build_plan` first lets the
 * `rejected` and `current` markers refuse the version, then indexes what a reused version can
 * lend, and feeds the binary, the single files and the packs through a `PlanBuilder`, which merges
 * equal contents into one blob. Steps name blobs by index, so the order of the plan's vectors must
 * not change once built. The disk is written only after the markers and the pack sizes have been
 * accepted.
 */
#include "ov_update/plan.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unordered_map>

namespace ov_update {
namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Compares `b` with the room left, so the test itself cannot wrap. With a = kU64Max - 1, adding 1
// gives kU64Max exactly, and adding 2 stays there.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return b > kU64Max - a ? kU64Max : a + b; }

// The key of a content in the plan's two maps.
struct ContentKey {
  Sha256 sha256;
  std::uint64_t size;
  friend bool operator==(const ContentKey&, const ContentKey&) = default;
};

struct ContentHash {
  std::size_t operator()(const ContentKey& key) const {
    // The digest is already uniformly spread; its first eight bytes are a good hash.
    std::uint64_t h = 0;
    std::memcpy(&h, key.sha256.data(), sizeof h);
    // The size is part of equality, so it is mixed in too: keys with one digest but different
    // sizes get different hashes.
    return static_cast<std::size_t>(h ^ (key.size * 0x9E3779B97F4A7C15ULL));
  }
};

using ReuseIndex = std::unordered_map<ContentKey, std::string, ContentHash>;

// Walks the binary, the files, then the packs, so a content listed several times is lent from the
// binary first and from a pack member last. The index owns its path strings and may outlive
// `reused`.
ReuseIndex reuse_index(const manifest::Manifest& reused) {
  ReuseIndex index;
  // The first path seen for a content stays.
  index.try_emplace({reused.binary.sha256, reused.binary.size}, "ombrevel");
  for (const manifest::File& file : reused.files) index.try_emplace({file.sha256, file.size}, file.path);
  for (const manifest::Pack& pack : reused.packs) {
    for (const manifest::File& file : pack.files) index.try_emplace({file.sha256, file.size}, file.path);
  }
  return index;
}

// Gives nothing on every failure it detects: reuse only saves downloads, so a missing or malformed
// manifest must not stop the update.
std::optional<manifest::Manifest> read_reused_manifest(const std::filesystem::path& root, std::uint64_t version) {
  std::error_code error;
  const std::filesystem::path path = version_dir(root, version) / "manifest.json";
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  // The `e` flag closes the descriptor on exec, so a program started meanwhile does not inherit
  // it.
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // A short read would hand the parser a buffer with a zero-filled tail.
  if (read != bytes.size()) return std::nullopt;
  auto parsed = manifest::parse(bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Fills the plan's blobs and steps from the manifest (see `Plan` for the order).
class PlanBuilder {
 public:
  PlanBuilder(Plan& plan, const ReuseIndex* reuse) : plan_(plan), reuse_(reuse) {}

  // Adds one path of a content: the blob's index, and whether the blob is new.
  std::pair<std::size_t, bool> add(std::string_view path, const Sha256& sha256, std::uint64_t size) {
    const ContentKey key{sha256, size};
    // A repeated content only gains a path. Its source and the step that provides it stay those of
    // its first appearance.
    if (const auto found = blobs_.find(key); found != blobs_.end()) {
      plan_.blobs[found->second].paths.emplace_back(path);
      return {found->second, false};
    }
    Blob blob;
    if (reuse_ != nullptr) {
      if (const auto source = reuse_->find(key); source != reuse_->end()) blob.source = source->second;
    }
    blob.sha256 = sha256;
    blob.size = size;
    blob.paths.emplace_back(path);
    plan_.blobs.push_back(std::move(blob));
    // Stores an index, not a pointer, because a later `push_back` may move the blobs.
    blobs_.emplace(key, plan_.blobs.size() - 1);
    return {plan_.blobs.size() - 1, true};
  }

  void single(std::string_view path, const Sha256& sha256, std::uint64_t size) {
    const auto [index, is_new] = add(path, sha256, size);
    // A repeated content gets no step of its own, since the one that introduced the blob already
    // provides it.
    if (is_new) plan_.steps.push_back(Step{{index}, std::nullopt});
  }

  // Refuses a pack whose files add up past 2^64 - 1 bytes: its saturated size would be the download's limit,
  // a figure no real pack reaches and one that its pieces' offsets could not express.
  std::expected<void, UpdateError> pack(const manifest::Pack& pack) {
    if (pack.files.empty()) return {};
    Step step;
    PackFetch fetch;
    fetch.sha256 = pack.sha256;
    for (const manifest::File& file : pack.files) {
      // Tested before adding, so a sum of exactly kU64Max passes and the addition below never
      // really saturates. Earlier members of a refused pack are already in the plan, so the caller
      // must drop the whole plan, as `build_plan` does.
      if (file.size > kU64Max - fetch.size) {
        return std::unexpected(UpdateError::unreadable(
            fmt::format("the pack {} holds more than {} bytes", sha256_hex(pack.sha256), kU64Max)));
      }
      const auto [index, is_new] = add(file.path, file.sha256, file.size);
      // A repeat still gets a piece: its bytes are in the pack's stream, and leaving them out
      // would shift every later piece.
      fetch.pieces.push_back(PackPiece{file.size, is_new ? std::optional(index) : std::nullopt});
      if (is_new) step.blobs.push_back(index);
      fetch.size = add_saturating(fetch.size, file.size);
    }
    // A pack whose every content an earlier step provides is not downloaded at all.
    if (step.blobs.empty()) return {};
    step.pack = std::move(fetch);
    plan_.steps.push_back(std::move(step));
    return {};
  }

 private:
  Plan& plan_;
  // Null when nothing can be reused. Like the plan, it is borrowed and must outlive the builder.
  const ReuseIndex* reuse_;
  // Maps each content to its position in `plan_.blobs`; `add` extends both together.
  std::unordered_map<ContentKey, std::size_t, ContentHash> blobs_;
};

// Reads a marker as `read_marker` does, but reports a failure as an I/O error on the root, the
// error type `build_plan` passes on. An absent marker is still a success.
std::expected<std::optional<std::uint64_t>, UpdateError> root_marker(const std::filesystem::path& root,
                                                                     std::string_view name) {
  auto marker = read_marker(root, name);
  if (!marker) return std::unexpected(UpdateError::io(root, std::move(marker).error()));
  return *marker;
}

}  // namespace

std::uint64_t Plan::step_bytes(std::size_t step) const {
  const Step& s = steps[step];
  std::uint64_t missing = 0;
  // Kept apart from the byte sum, which can be 0 while something is missing. A pack with a new
  // empty file and 9 bytes of repeats has missing = 0, yet all 9 bytes must be downloaded.
  bool any_missing = false;
  for (const std::size_t blob : s.blobs) {
    if (blobs[blob].source) continue;
    any_missing = true;
    missing = add_saturating(missing, blobs[blob].size);
  }
  if (!any_missing) return 0;
  // A pack is downloaded whole as soon as one of its new contents must be fetched.
  return s.pack ? s.pack->size : missing;
}

std::uint64_t Plan::bytes_to_fetch() const {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) total = add_saturating(total, step_bytes(i));
  return total;
}

std::size_t Plan::download_count() const {
  std::size_t count = 0;
  // A single empty file without a source has 0 step bytes, so it is not counted here, though
  // `blobs_to_fetch` does count it.
  for (std::size_t i = 0; i < steps.size(); ++i) count += step_bytes(i) != 0 ? 1 : 0;
  return count;
}

std::size_t Plan::blobs_to_fetch() const {
  std::size_t count = 0;
  for (const Blob& blob : blobs) count += blob.source ? 0 : 1;
  return count;
}

// Needs `manifest` to be set, which `build_plan` does just before returning.
std::filesystem::path Plan::folder() const { return version_dir(root, manifest->version); }

std::filesystem::path version_dir(const std::filesystem::path& root, std::uint64_t version) {
  return root / "versions" / std::to_string(version);
}

bool is_installed(const std::filesystem::path& root, std::uint64_t version) {
  struct stat info {};
  const std::filesystem::path path = version_dir(root, version) / "manifest.json";
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> parse_version(std::string_view text) {
  // Removes one sign only: "++7" then fails on its second plus, and "+" alone fails as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so nothing wraps. After 1844674407370955161, a final 5 is
    // accepted (the bound is that same number), while a final 6 lowers the bound by one and is
    // refused.
    if (value > (kU64Max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::expected<std::optional<std::uint64_t>, OsError> read_marker(const std::filesystem::path& root,
                                                                 std::string_view name) {
  auto text = read_marker_text(root, name);
  if (!text) return std::unexpected(std::move(text).error());
  // An absent marker is a success without a value. An empty marker file goes on to `parse_version`
  // and is an error.
  if (!*text) return std::optional<std::uint64_t>();
  const auto value = parse_version(**text);
  if (!value) return std::unexpected(OsError::invalid_data(fmt::format("{}: {}", name, **text)));
  return value;
}

std::expected<Plan, UpdateError> build_plan(const std::filesystem::path& root,
                                            std::shared_ptr<const manifest::Manifest> manifest,
                                            std::optional<std::uint64_t> reuse) {
  if (manifest == nullptr) ov_base::fatal("build_plan without a manifest");
  const std::uint64_t version = manifest->version;
  auto rejected = root_marker(root, "rejected");
  if (!rejected) return std::unexpected(std::move(rejected).error());
  // An absent marker compares unequal to every version, so it refuses nothing.
  if (*rejected == version) return std::unexpected(UpdateError::rolled_back(version));
  auto current = root_marker(root, "current");
  if (!current) return std::unexpected(std::move(current).error());
  if (*current) {
    // An equal version whose folder is incomplete is planned again: that repairs it.
    if (version < **current || (version == **current && is_installed(root, version))) {
      return std::unexpected(UpdateError::not_newer(version, **current));
    }
  }

  std::optional<ReuseIndex> index;
  if (reuse) {
    if (const auto reused = read_reused_manifest(root, *reuse)) index = reuse_index(*reused);
  }

  Plan plan;
  // Kept even when that version's manifest could not be read; then no blob has a source.
  plan.reuse = reuse;
  plan.root = root;
  {
    PlanBuilder builder(plan, index ? &*index : nullptr);
    // The binary goes first, so it is blob 0 and step 0, and a file with the same content becomes
    // another path of it.
    builder.single("ombrevel", manifest->binary.sha256, manifest->binary.size);
    for (const manifest::File& file : manifest->files) builder.single(file.path, file.sha256, file.size);
    for (const manifest::Pack& pack : manifest->packs) {
      if (auto packed = builder.pack(pack); !packed) return std::unexpected(std::move(packed).error());
    }
  }

  const std::filesystem::path folder = version_dir(root, version);
  std::error_code error;
  // An existing folder is no error, which planning an incomplete version again relies on.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(UpdateError::io(folder, OsError::from(error)));
  // The folder counts as installed only once `commit_version` writes this file again.
  if (auto removed = remove_if_present(folder / "manifest.json"); !removed) {
    return std::unexpected(std::move(removed).error());
  }
  plan.done = std::make_unique<std::atomic<bool>[]>(plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) plan.done[i].store(false);
  // Moved last, because the code above still reads the manifest through this pointer.
  plan.manifest = std::move(manifest);
  return plan;
}

}  // namespace ov_update
