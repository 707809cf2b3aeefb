/*
 * Inserts the menu scene, over a newly opened reader, in one build step only.
 */
#include "ov_app/present/menu/install.hpp"

#include "ov_app/present/menu/scene.hpp"

namespace ov_app::present::menu {

void install(const Installing& in) {
  if (in.step == BuildStep::LightsAndPresenters) in.world.insert_resource(menu_scene::MenuScene(in.open_reader()));
}

}  // namespace ov_app::present::menu
