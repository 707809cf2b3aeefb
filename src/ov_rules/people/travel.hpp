// This file defines `TravelWay`, the walk of one journey between two places (or out into open country):
// its polyline with cumulative lengths, pace and activity. A way is made once, shared by the journey stays
// of a day plan that walk it and never changed. (Only the record is defined here so far; the rules that
// build ways between places come with the travel day.)
#pragma once

#include <cstdint>
#include <vector>

namespace ov_rules::people::travel {

// The way a journey walks.
struct TravelWay {
  std::vector<double> points;   // the polyline, flat: x0, z0, x1, z1, ...
  std::vector<double> lengths;  // cumulative length at each point, the first 0
  double length = 0.0;          // total length in metres (the last cumulative length; 0 below two points)
  double pace = 0.0;            // walking pace of the journey, by trip kind
  std::int32_t to = -1;         // destination place index; negative for open country
  std::uint32_t from = 0;       // starting place index
  std::uint8_t kind = 0;        // the trip kind of the journey (5 is walked at twice the speed)
  std::uint8_t activity = 0;    // the activity code of the journey stays
};

}  // namespace ov_rules::people::travel
