/*
 * Names a lane; every value other than Latest gives "Reliable".
 */
#include "ov_net/frame/lane.hpp"

namespace ov_net::frame {

std::string_view name(Lane lane) { return lane == Lane::Latest ? "Latest" : "Reliable"; }

}  // namespace ov_net::frame
