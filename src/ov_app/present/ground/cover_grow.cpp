/*
 * Grows plant cover for the chunks around the focus in background jobs and loads the models that
 * cover needs. On each run `grow_cover` releases kinds no chunk has used for a while, applies
 * finished jobs, and starts new ones from the nearest chunk outwards. Applying a result marks its
 * kinds as wanted, which asks for their model files; `advance_cover_models_with` then takes each
 * model through parsing and texture decoding. `count_cover_pending` reports what is still
 * outstanding. All of them work on the one `CoverState`, where tickets tie each background answer
 * to its chunk or model path.
 */
#include "ov_app/present/ground/cover_grow.hpp"

#include "ov_app/present/ground/cover.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/cover/cover_record.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/cover/grow.hpp"
#include "ov_world/record_codecs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <unordered_set>

namespace ov_app::cover {
namespace {

// The encoded size of one plant, used to bound how much a decoder reserves.
constexpr std::size_t kRecordBytes = 47;

// Per axis: how far the point lies outside [low, low + 64]; a NaN difference counts as the other term.
double axis_gap(double low, double f) {
  // With low = 0, a point at 100 has below = -100 and above = 36, so the gap is 36; a point at 30
  // has both negative and the gap stays 0.
  const double below = low - f, above = f - (low + 64.0);
  double gap = 0.0;
  if (below == below && below > gap) gap = below;
  if (above == above && above > gap) gap = above;
  return gap;
}

void size_kinds(CoverState& state) {
  // Both tables are indexed by draw kind and must keep the same length, because `check_kind` tests
  // only `wanted`.
  const std::size_t n = ov_world::cover::draw_kinds().size();
  if (state.wanted.size() != n) {
    state.wanted.resize(n, 0);
    state.last_seen.resize(n, 0);
  }
}

void check_kind(const CoverState& state, std::uint16_t kind) {
  // Stops the program, since the callers index `wanted` and `last_seen` with the kind straight
  // afterwards.
  if (kind >= state.wanted.size()) ov_base::fatal(fmt::format("cover kind {} beyond the kind table", kind));
}

unsigned processors_of(const CoverState& state) {
  return state.processors ? state.processors() : ov_platform::jobs::processors();
}

void want_kind(CoverState& state, std::uint16_t kind) {
  check_kind(state, kind);
  if (state.wanted[kind] == 1) return;
  state.wanted[kind] = 1;
  // The stamp starts the keep time now. The chunk's cover is only queued for insertion at this
  // point, so `stamp_and_release` cannot have seen the kind yet.
  state.last_seen[kind] = state.frame;
  std::string path = cover_kind_path(kind);
  // Models are keyed by path, so kinds that share a file share one read. A Failed entry also stops
  // here, which prevents a new attempt on every run until the kind is released.
  if (state.models.contains(path)) return;
  std::optional<std::uint64_t> ticket;
  if (state.read_model) {
    ticket = state.read_model(path);
  } else if (state.reader) {
    ticket = state.reader->request(path);
  }
  if (ticket) {
    // The path is copied here because the next line moves it away.
    state.pending_reads[*ticket] = path;
    state.models[std::move(path)] = ModelLoad::Requested;
  } else {
    state.models[std::move(path)] = ModelLoad::Failed;  // nothing to read it with
  }
}

void stamp_and_release(CoverState& state, const CoverChunks& chunks) {
  // Stamping comes before the release pass, so a kind that some chunk still shows can't be dropped
  // in the same run.
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk&, const ov_world::chunk_data::ChunkContent&,
                  const CoverChunk* grown) {
    if (grown == nullptr || grown->kinds == nullptr) return;
    for (const std::uint16_t k : *grown->kinds) {
      check_kind(state, k);
      state.last_seen[k] = state.frame;
    }
  });
  for (std::size_t k = 0; k < state.wanted.size(); ++k) {
    // A kind last seen in run 10 is kept through run 10 + `kKindKeepRuns` and released in the run
    // after that.
    if (state.wanted[k] != 1 || state.frame - state.last_seen[k] <= kKindKeepRuns) continue;
    state.wanted[k] = 0;
    state.released.push_back(static_cast<std::uint16_t>(k));
    const std::string path = cover_kind_path(static_cast<std::uint16_t>(k));
    // This kind's own flag is already cleared, so a match in the loop means another wanted kind
    // uses the same model.
    bool shared = false;
    for (std::size_t other = 0; other < state.wanted.size() && !shared; ++other) {
      shared = state.wanted[other] == 1 && cover_kind_path(static_cast<std::uint16_t>(other)) == path;
    }
    const auto entry = state.models.find(path);
    // A Requested model still has a read or parse under way. Keeping its entry lets that answer
    // land, and keeps `want_kind` from asking for the same file twice.
    if (shared || entry == state.models.end() || entry->second == ModelLoad::Requested) continue;
    state.models.erase(entry);
    state.model_data.erase(path);
  }
}

// Applies the finished jobs; returns the near flag of each chunk given cover this run (its insert is still
// queued, so the selection must not take the chunk for one without cover).
std::unordered_map<ov_ecs::Entity, std::uint8_t> take_results(CoverState& state, const CoverChunks& chunks,
                                                              ov_ecs::Commands& commands) {
  std::unordered_map<ov_ecs::Entity, std::uint8_t> applied;
  for (auto& [ticket, plants] : state.lane.collect(&run_cover_grow_job)) {
    // Jobs are keyed by chunk but results come back by ticket, hence the search. A chunk that was
    // given a newer job no longer holds the old ticket, so the outdated result finds no match.
    const auto entry = std::find_if(state.jobs.begin(), state.jobs.end(),
                                    [&](const auto& job) { return job.second.first == ticket; });
    if (entry == state.jobs.end()) continue;  // superseded, or its chunk went
    const ov_ecs::Entity entity = entry->first;
    const std::uint8_t near = entry->second.second;
    state.jobs.erase(entry);
    // The chunk may have gone since the job began; `grow_cover` drops the jobs of such chunks only
    // after this call.
    if (!chunks.contains(entity)) continue;
    // The kinds must be read before `plants` is moved into the chunk's component below.
    auto kinds = std::make_shared<const std::vector<std::uint16_t>>(run_kinds(plants));
    for (const std::uint16_t k : *kinds) want_kind(state, k);
    state.serial += 1;  // wraps
    commands.entity(entity).insert(
        CoverChunk{std::make_shared<const std::vector<CoverPlant>>(std::move(plants)), std::move(kinds), state.serial,
                   near});
    applied[entity] = near;
  }
  return applied;
}

struct Candidate {
  ov_ecs::Entity entity;
  double distance = 0.0;
  std::uint8_t near = 0;
};

}  // namespace

ov_platform::LaneMessage encode_cover_grow_job(const CoverGrowJob& job) {
  // `run_cover_grow_job` uses the content without a check, so a job lacking it is stopped here.
  if (!job.content) ov_base::fatal("cover-grow job without its chunk content");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  // Only attachment numbers go into the bytes; the chunk and region data travel beside them as
  // shared attachments. The message is 4 + 1 + 4 + 1 = 10 bytes with region data and 6 without.
  out.write_u32(message.attach(job.content));
  out.write_u8(job.inputs ? 1 : 0);
  if (job.inputs) out.write_u32(message.attach(job.inputs));
  out.write_u8(job.near);
  message.bytes = out.take();
  return message;
}

std::expected<std::vector<CoverPlant>, std::string> decode_cover_grow_result(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint64_t count, in.read_u64());
  std::vector<CoverPlant> plants;
  // The count alone must not decide the allocation: a count of a million with 94 bytes left
  // reserves 94 / 47 = 2 plants, and the loop then fails on the first record that runs short.
  plants.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, in.remaining() / kRecordBytes)));
  for (std::uint64_t k = 0; k < count; ++k) {
    OV_TRY(const ov_world::record_codecs::CoverRecord record, ov_world::record_codecs::read_cover_record(in));
    plants.push_back(ov_world::cover::from_cover_record(record));
  }
  // Bytes after the last record make the whole result an error, so a count that is too low doesn't
  // pass as a shorter list.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return plants;
}

std::vector<std::uint8_t> encode_cover_grow_result(std::span<const CoverPlant> plants) {
  ov_platform::wire::Writer out;
  out.write_u64(plants.size());
  for (const CoverPlant& p : plants) ov_world::record_codecs::write_cover_record(ov_world::cover::to_cover_record(p), out);
  return out.take();
}

std::vector<CoverPlant> run_cover_grow_job(const CoverGrowJob& job) {
  // Without inputs the growth gets a null map. The function works from the job alone and never
  // touches `CoverState`, so it can run on a worker.
  const auto regions = job.inputs ? job.inputs->data<ov_world::regions::RegionMap>() : nullptr;
  return ov_world::cover::grow_chunk_cover(job.content->data<ov_world::chunk_data::ChunkData>(), regions.get(),
                                           job.near != 0);
}

std::string cover_kind_path(std::uint16_t kind) {
  // `at` throws for a kind beyond the table, so callers check the range first or loop within it.
  return ov_assets::baked_model_path(ov_world::cover::draw_kinds().at(kind).model).path;
}

// Tells whether a wanted kind's model is still on its way. A Failed model counts as finished, or
// one bad file would keep the pending count above zero.
bool cover_kind_model(const CoverState& state, std::uint16_t kind) {
  if (kind >= state.wanted.size() || state.wanted[kind] != 1) return false;
  const auto entry = state.models.find(cover_kind_path(kind));
  if (entry == state.models.end()) return true;
  switch (entry->second) {
    case ModelLoad::Requested:
    case ModelLoad::DecodingTexture:
      return true;
    case ModelLoad::Parsed:
      // With texture mode 0 no decoding starts, so Parsed is as far as the model gets and there is
      // nothing to wait for.
      return state.texture_mode != 0;
    case ModelLoad::Ready:
    case ModelLoad::Failed:
      return false;
  }
  return false;
}

double chunk_distance(double fx, double fz, ov_world::ChunkCoord c) {
  // Zero anywhere inside the chunk. A point 30 m past one side and 40 m past the other is sqrt(900
  // + 1600) = 50 m away.
  const double gx = axis_gap(c.origin_x(), fx), gz = axis_gap(c.origin_z(), fz);
  return std::sqrt(gx * gx + gz * gz);
}

std::vector<std::uint16_t> run_kinds(std::span<const CoverPlant> plants) {
  std::vector<std::uint16_t> kinds;
  for (const CoverPlant& p : plants) {
    // Only neighbours are compared: kinds 4, 4, 7, 4 give 4, 7, 4. Plants grouped by kind give
    // each kind once, and a repeat costs little, since `want_kind` returns early for a kind
    // already wanted.
    if (kinds.empty() || kinds.back() != p.draw_kind) kinds.push_back(p.draw_kind);
  }
  return kinds;
}

void grow_cover(ov_ecs::ResMut<CoverState> state_param, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                CoverFocus focus, CoverChunks chunks, ChangedCover changed, ov_ecs::Res<quality::QualityKnobs> knobs,
                ov_ecs::Commands commands) {
  // Cover grown before the inputs are in would lack their map. `loaded` without a map is enough to
  // go on.
  if (!regions->loaded) return;
  CoverState& state = *state_param;
  size_kinds(state);
  state.frame += 1;
  stamp_and_release(state, chunks);
  const auto applied = take_results(state, chunks, commands);
  // Forgetting the job also forgets its ticket, so a late result for a chunk that has gone is
  // ignored.
  std::erase_if(state.jobs, [&](const auto& job) { return !chunks.contains(job.first); });

  std::optional<ov_world::WorldPos> at;
  focus.each([&](const ov_world::WorldPos& p) {
    // The first focus entity visited wins; any others are ignored.
    if (!at) at = p;
  });
  if (!at) return;
  state.focus = at;
  const double reach = static_cast<double>(knobs->cover_reach);
  // Both rings scale with the quality setting: a reach of 0.5 gives 30 m and 64 m.
  state.inner_reach = 60.0 * reach;
  state.outer_reach = 128.0 * reach;

  std::unordered_set<ov_ecs::Entity> changed_set;
  changed.each([&](ov_ecs::Entity e) { changed_set.insert(e); });

  std::vector<Candidate> candidates;
  chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent&, const CoverChunk* grown) {
    const double d = chunk_distance(at->x, at->z, chunk.coord);
    const auto fresh = applied.find(entity);
    const bool has_cover = grown != nullptr || fresh != applied.end();
    // A result applied in this run is newer than the component still visible on the chunk, so its
    // flag goes first.
    const std::uint8_t grown_near = fresh != applied.end() ? fresh->second : grown != nullptr ? grown->near : 0;
    std::uint8_t near = 0;
    bool needs = false;
    if (d < state.inner_reach) {
      near = 1;
      // Cover grown for the outer ring is grown again once the focus comes close. The reverse
      // doesn't happen: near cover stays as it is while the chunk is in the outer ring.
      needs = !has_cover || grown_near == 0;
    } else if (d < state.outer_reach) {
      needs = !has_cover;
    } else {
      // This also catches a job that finished after its chunk fell out of reach: `applied` makes
      // `has_cover` true, and the removal is queued behind the insert.
      if (has_cover) commands.entity(entity).remove<CoverChunk>();
      return;
    }
    // Changed content makes present cover and running jobs outdated, so neither keeps the chunk
    // from the list. A new job replaces the old ticket.
    if (changed_set.contains(entity)) {
      candidates.push_back({entity, d, near});
      return;
    }
    if (!needs) return;
    const auto job = state.jobs.find(entity);
    // A running job with the same near flag is left to finish; one with the other flag is
    // superseded.
    if (job == state.jobs.end() || job->second.second != near) candidates.push_back({entity, d, near});
  });
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // `strong_order` ranks every double, NaN included, so the sort always gets a consistent order.
    // The stable sort keeps equal distances in visiting order.
    return std::strong_order(a.distance, b.distance) < 0;
  });

  for (const Candidate& c : candidates) {
    const unsigned workers = ov_platform::jobs::workers_for(processors_of(state));
    // At most two jobs per worker are in flight, so 4 workers allow 8. Chunks without cover that
    // miss out are found again on the next run, when distances may have changed.
    if (state.lane.in_flight() >= 2ull * workers) break;
    const auto item = chunks.get(c.entity);
    if (!item) continue;
    const ov_world::chunk_data::ChunkContent& content = std::get<2>(*item);
    CoverGrowJob job{content.attachment, regions->data, c.near};
    const std::uint64_t ticket = state.lane.spawn_on(state.start_job, std::move(job), &run_cover_grow_job);
    state.jobs[c.entity] = {ticket, c.near};
  }
}

void count_cover_pending(ov_ecs::Res<CoverState> state_param, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                         CoverFocus focus, CoverChunks chunks, ov_ecs::Res<ov_world::settle::Pending> pending,
                         ov_ecs::Res<quality::QualityKnobs> knobs) {
  if (!regions->loaded) {
    // One open item stands for the inputs, so the count can't reach zero before growth has had a
    // chance to start.
    pending->add(1);
    return;
  }
  std::optional<ov_world::WorldPos> at;
  focus.each([&](const ov_world::WorldPos& p) {
    if (!at) at = p;
  });
  if (!at) return;
  const CoverState& state = *state_param;
  const double reach = static_cast<double>(knobs->cover_reach);
  std::uint64_t n = 0;
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk, const ov_world::chunk_data::ChunkContent&,
                  const CoverChunk* grown) {
    const double d = chunk_distance(at->x, at->z, chunk.coord);
    // Mirrors the choice in `grow_cover`: with a reach of 1, a bare chunk counts below 128 m,
    // while one with outer-ring cover counts only below 60 m.
    if (grown != nullptr ? (grown->near != 1 && d < 60.0 * reach) : d < 128.0 * reach) ++n;
  });
  for (std::size_t k = 0; k < state.wanted.size(); ++k) {
    if (cover_kind_model(state, static_cast<std::uint16_t>(k))) ++n;
  }
  // Clamped first, because narrowing a larger count to 32 bits could wrap it to a small number or
  // zero.
  pending->add(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

namespace {

void warn_model(std::string_view path, std::string_view error) {
  ov_base::log(ov_base::LogLevel::Warn, "ov_app::cover", "cover model {}: {}", path, error);
}

// Gives the entry only when it is in the expected state. Answers for a model that was released or
// has moved on get null and are dropped.
ModelLoad* entry_in(CoverState& state, const std::string& path, ModelLoad load) {
  const auto entry = state.models.find(path);
  return entry != state.models.end() && entry->second == load ? &entry->second : nullptr;
}

// The image a model's colour texture names: the first material's that names one, when the model holds it.
std::optional<std::uint64_t> colour_image(const ov_assets::model::Model& model) {
  for (const ov_assets::model::ModelMaterial& m : model.materials) {
    if (!m.base_texture) continue;
    if (*m.base_texture < model.images.size()) return m.base_texture;
    // An index beyond the images ends the search; later materials are not tried, and the model
    // goes on without a picture.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void advance_cover_models_with(CoverState& state, std::uint8_t texture_mode) {
  // Kept for `cover_kind_model`, which needs the mode to tell whether a Parsed model is finished.
  state.texture_mode = texture_mode;
  if (state.reader) {
    for (ov_platform::assets::AssetReply& reply : state.reader->collect()) {
      const auto read = state.pending_reads.find(reply.number);
      if (read == state.pending_reads.end()) continue;
      const std::string path = std::move(read->second);
      state.pending_reads.erase(read);
      if (!reply.result) {
        warn_model(path, ov_platform::assets::to_string(reply.result.error()));
        state.models[path] = ModelLoad::Failed;
        continue;
      }
      // The entry stays Requested during the parse, so that state covers both reading and parsing.
      const std::uint64_t ticket =
          state.parse_lane.spawn_on(state.start_job, std::move(*reply.result), [](const std::vector<std::uint8_t>& bytes) {
            return models::ParseAnswer(ov_assets::trunk::parse_model_file(bytes));
          });
      state.parse_jobs[ticket] = path;
    }
  }
  for (auto& [ticket, answer] : state.parse_lane.collect({})) {
    const auto job = state.parse_jobs.find(ticket);
    if (job == state.parse_jobs.end()) continue;
    const std::string path = std::move(job->second);
    state.parse_jobs.erase(job);
    ModelLoad* load = entry_in(state, path, ModelLoad::Requested);
    if (load == nullptr) continue;
    if (!answer) {
      warn_model(path, answer.error());
      *load = ModelLoad::Failed;
      continue;
    }
    *load = ModelLoad::Parsed;
    state.model_data[path] = {std::make_shared<const ov_assets::model::Model>(std::move(answer->model)), nullptr};
  }
  // A decoder set in the state replaces the standard one.
  const std::function<textures::TextureReply(const textures::TextureJob&)> decode =
      state.decode_picture ? state.decode_picture
                           : std::function<textures::TextureReply(const textures::TextureJob&)>(&textures::transcode_texture);
  for (auto& [ticket, reply] : state.texture_lane.collect({})) {
    const auto job = state.texture_jobs.find(ticket);
    if (job == state.texture_jobs.end()) continue;
    const std::string path = std::move(job->second);
    state.texture_jobs.erase(job);
    ModelLoad* load = entry_in(state, path, ModelLoad::DecodingTexture);
    if (load == nullptr) continue;
    *load = ModelLoad::Ready;
    // The model is Ready even when its texture fails: it keeps its geometry and has no picture.
    if (const auto* error = std::get_if<std::string>(&reply)) {
      warn_model(path, *error);
    } else {
      state.model_data[path].picture =
          std::make_shared<const textures::TexturePicture>(std::move(std::get<textures::TexturePicture>(reply)));
    }
  }
  // Parsed models wait here while the mode is 0, and start decoding on the first run with another
  // mode.
  if (texture_mode == 0) return;
  std::vector<std::string> parsed;
  for (const auto& [path, load] : state.models) {
    if (load == ModelLoad::Parsed) parsed.push_back(path);
  }
  // Sorting by path makes the order of the jobs independent of the order in which the map yields
  // its entries.
  std::sort(parsed.begin(), parsed.end());
  for (const std::string& path : parsed) {
    const KindModel& data = state.model_data[path];
    const std::optional<std::uint64_t> image = data.model ? colour_image(*data.model) : std::nullopt;
    if (!image) {
      state.models[path] = ModelLoad::Ready;
      continue;
    }
    textures::TextureJob job;
    job.data = data.model->images[*image].bytes;
    job.target = 0;
    // Modes count from 1 and options from 0, so mode 1 becomes option 0. Mode 0 returned above, so
    // the subtraction can't wrap.
    job.option = static_cast<std::uint8_t>(texture_mode - 1);
    state.texture_jobs[state.texture_lane.spawn_on(state.start_job, std::move(job), decode)] = path;
    state.models[path] = ModelLoad::DecodingTexture;
  }
}

void advance_cover_models(ov_ecs::ResMut<CoverState> state) {
  advance_cover_models_with(*state, ov_render::texture_compression_byte());
}

void install_growth(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  CoverState state;
  state.reader = std::move(reader);
  // Sizes the kind tables before the first run, so systems that read them don't depend on
  // `grow_cover` having run.
  size_kinds(state);
  world.insert_resource(std::move(state));
  // Running after `load_cover_inputs` lets the run that completes the inputs use them at once. The
  // count comes after both growth and model loading, so it reads the model states this run has
  // left.
  schedule.add_systems(ov_ecs::system<advance_cover_models>()
                           .after(&ov_world::settle::count_pending)
                           .after(&load_cover_inputs));
  schedule.add_systems(
      ov_ecs::system<grow_cover>().after(&ov_world::settle::count_pending).after(&load_cover_inputs));
  schedule.add_systems(
      ov_ecs::system<count_cover_pending>().after(&grow_cover).after(&advance_cover_models));
}

}  // namespace ov_app::cover
