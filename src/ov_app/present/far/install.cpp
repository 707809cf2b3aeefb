#include "ov_app/present/far/install.hpp"

#include "ov_app/present/far/buildings.hpp"
#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/settle.hpp"

#include <utility>

namespace ov_app::present::far {
namespace {

void install_far_setup(const Installing& in) {
  ov_world::far::install_far_resources(in.world, in.open_reader());
  if (in.world.get_resource<ov_app::far::FarMeshes>() == nullptr) in.world.insert_resource(ov_app::far::FarMeshes{});
  in.schedule.add_systems(ov_ecs::chain(ov_ecs::system<ov_world::far::load_far_files>(),
                                        ov_ecs::system<ov_app::far::update_far_meshes>(),
                                        ov_ecs::system<ov_world::far::count_far_pending>())
                              .after(&ov_world::settle::count_pending));
  // The far trees over a reader of their own: the file read before the far meshes are made (so the meshes
  // leave the canopy out once the trees are in), the trees planned after them on the tiles they drew.
  far_trees::FarTrees trees;
  trees.reader = in.open_reader();
  in.world.insert_resource(std::move(trees));
  in.schedule.add_systems(ov_ecs::system<far_trees::load_far_trees>()
                              .after(&ov_world::settle::count_pending)
                              .before(&ov_app::far::update_far_meshes));
  in.schedule.add_systems(ov_ecs::system<far_trees::plan_far_trees>().after(&ov_app::far::update_far_meshes));
}

void install_far_buildings(const Installing& in) {
  far_buildings::FarBuildings far;
  far.reader = in.open_reader();
  in.world.insert_resource(std::move(far));
  in.schedule.add_systems(ov_ecs::chain(ov_ecs::system<far_buildings::load_far_buildings>(),
                                        ov_ecs::system<far_buildings::track_walls>(),
                                        ov_ecs::system<far_buildings::build_far_buildings>())
                              .after(&walls::build_walls)
                              .after(&terrain::build_meshes));
}

}  // namespace

void install(const Installing& in) {
  if (in.step == BuildStep::FarSetup) install_far_setup(in);
  if (in.step == BuildStep::Walls) install_far_buildings(in);
}

}  // namespace ov_app::present::far
