// This file defines the phrases people use for where something lies: the compass word of an offset, a
// distance with its direction ("40 m north-east"), a walk ("to the north, an hour or so on foot") and a
// short way in paces ("north-east, about twenty paces", or "just there"). The trade-talk and keeper
// systems fill conversation lines with them; the postings system writes distances on notices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov_rules::talk::way {

// A point in the world's horizontal plane, in metres; x runs east, z south.
struct Point {
  double x = 0.0;
  double z = 0.0;
};

// The eight compass words, clockwise from north.
inline constexpr std::array<std::string_view, 8> kCompassWords = {"north", "north-east", "east", "south-east",
                                                                  "south", "south-west", "west", "north-west"};

// The compass index (into `kCompassWords`) of an offset dx east, dz south: a main direction within 22.5°
// of the offset, else the quarter between by the offset's signs.
std::uint8_t compass_index(double dx, double dz);

// The compass word of an offset dx east, dz south.
std::string_view compass_word(double dx, double dz);

// The straight distance from one point to another, rounded as people say it, and the direction: "10 m
// north" up to 95 m, then steps of 50 m ("350 m west"), then tenths of a kilometre ("1.5 km south",
// "3 km east") up to 9950 m, then whole kilometres ("12 km west").
std::string distance_words(Point from, Point to);

// Where a place lies and how long the walk is: "to the {direction}, {a short walk | an hour or so on foot |
// a couple of hours on foot | half a day on foot | a long day's walk}".
std::string walk_words(Point from, Point to);

// A short way in paces of 0.75 m: "just there" under 12 paces, else "{direction}, about {ten .. a
// hundred} paces", "..., a hundred paces or so", "..., a couple of hundred paces" or "..., a few hundred
// paces".
std::string way_words(Point from, Point to);

}  // namespace ov_rules::talk::way
