/*
 * Puts the terrain's mesh counter and job lane into the play world.
 */
#include "ov_app/present/ground/ground_jobs.hpp"

namespace ov_app::terrain {

void init_ground_jobs(ov_ecs::World& play_world) {
  play_world.init_resource<MeshVersions>();
  play_world.init_resource<GroundJobs>();
}

}  // namespace ov_app::terrain
