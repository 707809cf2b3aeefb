/*
 * Copies the presenters' records into the weather passes, which draw from those copies later. The
 * methods are const because they change what the references point to, not the object itself.
 */
#include "ov_render/passes/weather/hand_over.hpp"

#include "ov_render/core/uploads.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"

namespace ov_render::weather {

std::uint64_t HandOver::made() const { return passes_.made; }

float HandOver::rain_density() const { return passes_.rain_state.density; }

void HandOver::hand_mist(const mist::MistState& mist) const { passes_.mist_state = mist; }

void HandOver::hand_rain(const rain::RainState& rain, const rain_shafts::ShaftsState& shafts) const {
  passes_.rain_state = rain;
  passes_.shafts_state = shafts;
}

bool HandOver::hand_cave_haze(const cave_haze::HazeRecord& haze) const {
  cave_haze_.corner = haze.corner;
  cave_haze_.active = haze.active;
  // A false result means either that no write was asked for or that the upload refused the map.
  return haze.write_light && cave_haze::upload_light(cave_haze_, uploads_.queue, haze.light);
}

}  // namespace ov_render::weather
