/*
 * Moves model registry entries through their states without parsing a file. A path is requested,
 * given contents built in memory and then marked loaded, or it is failed with an error text. The
 * loader does this for reads that a reader has answered, while the two free functions do it
 * directly for one path.
 */
#include "ov_app/testing/stub_models.hpp"

#include "ov_base/fatal.hpp"

namespace ov_app::testing {

models::ModelContents contents_of(std::uint64_t variants, std::vector<std::string> part_names,
                                  std::vector<models::PartBounds> part_bounds) {
  models::ModelContents contents;
  contents.part_names = std::move(part_names);
  contents.part_bounds = std::move(part_bounds);
  contents.variant_count = variants;
  return contents;
}

models::ModelContents one_variant() { return contents_of(1, {}, {{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}}); }

void StubModelLoader::run(models::ModelRegistry& registry) {
  if (registry.reader) {
    for (ov_platform::assets::AssetReply& reply : registry.reader->collect()) {
      const auto read = registry.pending_reads.find(reply.number);
      if (read == registry.pending_reads.end()) continue;
      // Copied out because the erase on the next line destroys the string the iterator refers to,
      // and the path is still needed below.
      const std::string path = read->second;
      registry.pending_reads.erase(read);
      const models::ModelEntry* entry = models::find_entry(registry, path);
      if (entry == nullptr) continue;
      if (!reply.result) {
        models::fail_model(registry, path, entry->slot, to_string(reply.result.error()));
        continue;
      }
      const auto listed = contents.find(path);
      models::install_model(registry, path, entry->slot, listed != contents.end() ? listed->second : one_variant());
    }
  }
  // Runs after the replies, so an entry made ready above is marked loaded in the same call, and
  // also when the registry has no reader.
  for (auto& [path, entry] : registry.entries) {
    if (std::holds_alternative<models::Ready>(entry.load)) models::mark_loaded(registry, path, entry.slot);
  }
}

void load_now(models::ModelRegistry& registry, std::string_view path, models::ModelContents contents) {
  models::request_model(registry, path);
  const models::ModelEntry* entry = models::find_entry(registry, path);
  // The order matters: marking is tried only once the install has succeeded, and a false from
  // either stops the program.
  if (!models::install_model(registry, path, entry->slot, std::move(contents)) ||
      !models::mark_loaded(registry, path, entry->slot)) {
    ov_base::fatal("load_now: {} was not waiting for its file", path);
  }
}

void fail_now(models::ModelRegistry& registry, std::string_view path) {
  models::request_model(registry, path);
  const models::ModelEntry* entry = models::find_entry(registry, path);
  models::fail_model(registry, path, entry->slot, "not found");
}

}  // namespace ov_app::testing
