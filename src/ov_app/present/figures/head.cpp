/*
 * Copies what a head lookup needs out of the drawn figures once a frame, then answers lookups by
 * id from that copy. The copy points at the knights' poses instead of holding them, so it must be
 * refilled after the figures change and before the next lookup. A lookup with nothing to give
 * returns none, while a stored pose that is too short stops the program.
 */
#include "ov_app/present/figures/head.hpp"

#include "ov_app/present/figures/presenter.hpp"
#include "ov_base/fatal.hpp"

namespace ov_app::figures {

void read_figure_heads(const Figures& figures, FigureHeads& heads) {
  heads.origin = figures.last_origin;
  // Clearing first drops the ids whose figures have gone, and with them their pose pointers.
  heads.by_id.clear();
  for (const auto& [id, entry] : figures.figures) {
    if (const auto* knight = std::get_if<std::unique_ptr<KnightFigure>>(&entry.figure)) {
      // Bone 5 needs at least six positions. Skipping shorter poses here is what lets figure_head
      // treat one as fatal.
      if (*knight == nullptr || (*knight)->anim.model.positions.size() <= kHeadBone) continue;
      heads.by_id.insert_or_assign(id, KnightHead{&(*knight)->anim.model, (*knight)->position, (*knight)->heading});
    } else {
      heads.by_id.insert_or_assign(id, std::nullopt);
    }
  }
}

std::array<double, 3> posed_head(const ov_anim::ModelPose& pose, ov_anim::Vec3 position, float heading,
                                 const std::array<double, 3>& origin) {
  if (pose.positions.size() <= kHeadBone) ov_base::fatal("a posed figure of fewer than six bones");
  const ov_anim::Vec3 turned =
      ov_anim::rotate(ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, heading), pose.positions[kHeadBone]);
  // The bone and the place are summed in float while both are small, then widened, so a large
  // origin does not cost precision.
  return {origin[0] + static_cast<double>(turned.x + position.x), origin[1] + static_cast<double>(turned.y + position.y),
          origin[2] + static_cast<double>(turned.z + position.z)};
}

std::optional<std::array<double, 3>> figure_head(const FigureHeads* figures, std::uint32_t id) {
  if (figures == nullptr) return std::nullopt;
  const auto it = figures->by_id.find(id);
  if (it == figures->by_id.end() || !it->second) return std::nullopt;
  const KnightHead& knight = *it->second;
  if (knight.pose == nullptr || knight.pose->positions.size() <= kHeadBone) {
    ov_base::fatal("a knight figure of fewer than six bones");
  }
  // The stored place is relative to the origin, so without one there is no world position to give.
  if (!figures->origin) return std::nullopt;
  return posed_head(*knight.pose, knight.position, knight.heading, *figures->origin);
}

std::array<double, 3> view_head(const ov_sim::view::EntityView& view) {
  const double raise = view.aboard != 0 ? kAboardHeadHeight : kViewHeadHeight;
  return {view.pos[0], view.pos[1] + raise, view.pos[2]};
}

}  // namespace ov_app::figures
