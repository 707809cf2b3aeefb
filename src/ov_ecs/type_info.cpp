#include "ov_ecs/type_info.hpp"

#include "ov_base/fatal.hpp"
#include "ov_ecs/bundle.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ov_ecs {
namespace {

// Entries never move once made, so readers need no lock: a type's id is only handed out after its entry is
// written, and handing it out goes through the registration lock.
template <class T>
class StableTable {
 public:
  static constexpr std::size_t kChunk = 1024;
  static constexpr std::size_t kChunks = 64;

  std::uint32_t push(T value) {
    const std::lock_guard lock(mutex_);  // guards count_ and chunk creation
    const std::size_t index = count_;
    if (index >= kChunk * kChunks) ov_base::fatal("ov_ecs: more than {} registered types", kChunk * kChunks);
    auto& chunk = chunks_[index / kChunk];
    if (!chunk) chunk = std::make_unique<T[]>(kChunk);
    chunk[index % kChunk] = std::move(value);
    count_ = index + 1;
    return static_cast<std::uint32_t>(index);
  }
  const T& operator[](std::uint32_t index) const { return chunks_[index / kChunk][index % kChunk]; }

 private:
  std::mutex mutex_;
  std::size_t count_ = 0;  // guarded by mutex_
  std::array<std::unique_ptr<T[]>, kChunks> chunks_;
};

StableTable<TypeInfo>& types() {
  static StableTable<TypeInfo> table;
  return table;
}

StableTable<std::vector<TypeId>>& bundles() {
  static StableTable<std::vector<TypeId>> table;
  return table;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

namespace internal {

TypeId register_type(TypeInfo info) {
  info.short_name = shorten_type_name(info.name);
  return types().push(std::move(info));
}

BundleId register_bundle(std::vector<TypeId> components) {
  std::vector<TypeId> sorted = components;
  std::sort(sorted.begin(), sorted.end());
  const auto duplicate = std::adjacent_find(sorted.begin(), sorted.end());
  if (duplicate != sorted.end()) {
    ov_base::fatal("ov_ecs: a bundle holds the component {} twice", info_of(*duplicate).name);
  }
  return bundles().push(std::move(sorted));
}

BundleParts split_bundle(BundleId bundle) {
  BundleParts parts;
  std::vector<TypeId> table;
  for (TypeId t : bundle_components(bundle)) {
    (info_of(t).storage == Storage::SparseSet ? parts.sparse : table).push_back(t);
  }
  if (parts.sparse.size() > 64) {
    ov_base::fatal("ov_ecs: a bundle holds {} sparse-set components; at most 64 are supported", parts.sparse.size());
  }
  parts.table = register_bundle(std::move(table));
  return parts;
}

}  // namespace internal

std::string shorten_type_name(std::string_view name) {
  // Drop every identifier (with template arguments it may carry) that is followed by "::".
  std::string out;
  out.reserve(name.size());
  std::size_t segment_start = 0;  // where the current qualified name's last segment starts in `out`
  constexpr std::string_view kAnonymous = "(anonymous namespace)::";
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i, kAnonymous.size()) == kAnonymous) {
      i += kAnonymous.size() - 1;
      continue;
    }
    const char c = name[i];
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out.resize(segment_start);
      ++i;
      continue;
    }
    out.push_back(c);
    if (!is_name_char(c)) segment_start = out.size();
  }
  return out;
}

const TypeInfo& info_of(TypeId id) { return types()[id]; }

std::span<const TypeId> bundle_components(BundleId id) { return bundles()[id]; }

}  // namespace ov_ecs
