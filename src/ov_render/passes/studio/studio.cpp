/*
 * Carries scene records round a loop from the queue to the frame's current list and on to a pool,
 * from which they are handed out again. take_scenes pops scenes and flattens their figures and
 * models into lists in which each entry carries its scene's index. clear_frame_lists later empties
 * those lists and pools the records, and reuse_scene gives a pooled one back for the next scene to
 * queue.
 */
#include "ov_render/passes/studio/studio.hpp"

#include <tuple>
#include <utility>

namespace ov_render::studio {

namespace {

// The bone's three palette rows: rows 0..2 of the column-major matrix.
void push_bone(FigureLists& lists, const Mat4& bone) {
  for (int row = 0; row < 3; ++row) lists.palette_rows.push_back({bone[row], bone[4 + row], bone[8 + row], bone[12 + row]});
}

// Without bones first_bone_row stays at -1. With 6 rows already in the list, a figure of two bones
// gets first row 6 and leaves 12.
void take_figure(FigureLists& lists, std::uint8_t scene, const SceneFigure& figure) {
  if (!lists.frame_rows_begin) lists.frame_rows_begin = lists.palette_rows.size();
  StudioFigureInstance made;
  made.scene = scene;
  made.placement = figure.placement;
  made.value_a = figure.value_a;
  made.value_b = figure.value_b;
  made.key = figure.key;
  if (!figure.bones.empty()) {
    made.first_bone_row = static_cast<std::int32_t>(lists.palette_rows.size());
    for (const Mat4& bone : figure.bones) push_bone(lists, bone);
  }
  std::tie(made.first_point, made.point_count) = push_points(lists, figure.points);
  lists.studio_figures.push_back(made);
}

}  // namespace

// The start is read before the insert, so empty input gives the current end and a count of 0.
std::pair<std::uint32_t, std::uint32_t> push_points(FigureLists& lists, const std::vector<Vec4>& points) {
  const auto first = static_cast<std::uint32_t>(lists.points.size());
  lists.points.insert(lists.points.end(), points.begin(), points.end());
  return {first, static_cast<std::uint32_t>(points.size())};
}

void take_scenes(Studio& studio, FigureLists& figures, std::vector<models::StudioInstance>& models) {
  studio.current.clear();
  figures.studio_figures.clear();
  models.clear();
  while (!studio.queue.empty() && studio.current.size() < kMostScenes) {
    StudioScene scene = std::move(studio.queue.front());
    studio.queue.pop_front();
    if (!scene.handle) break;  // the end mark is taken too, or the queue would stop at it every frame
    // Read before the scene is pushed, so it equals the position the scene gets in current.
    const auto index = static_cast<std::uint8_t>(studio.current.size());
    for (const SceneFigure& figure : scene.figures) take_figure(figures, index, figure);
    for (const models::ModelInstance& instance : scene.models) {
      models.push_back({index, models::to_render_instance(instance)});
    }
    // Moved last, since the loops above still read the scene's lists.
    studio.current.push_back(std::move(scene));
  }
}

StudioScene reuse_scene(Studio& studio) {
  if (studio.pool.empty()) return {};
  StudioScene scene = std::move(studio.pool.back());
  studio.pool.pop_back();
  return scene;
}

}  // namespace ov_render::studio

namespace ov_render {

void clear_frame_lists(studio::Studio& studio, studio::FigureLists& figures,
                       std::vector<models::StudioInstance>& models) {
  if (studio.current.empty()) return;
  figures.studio_figures.clear();
  models.clear();
  for (studio::StudioScene& scene : studio.current) {
    if (studio.pool.size() >= studio::kPooledScenes) break;
    // A pooled record has no handle, so one queued without setting it acts as an end mark.
    scene.handle.reset();
    scene.figures.clear();
    scene.models.clear();
    scene.camera = {};
    scene.light = 0;
    studio.pool.push_back(std::move(scene));
  }
  studio.current.clear();
}

}  // namespace ov_render
