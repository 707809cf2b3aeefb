// This file defines what a typical chunk holds of the sample town's buildings (sample_town.hpp) beside the
// houses every typical chunk draws: for each house a building of the town stands in, its two doorways cut
// through its front wall, a door prop in each (the door's id its door key), the doorways' posts linked to those
// keys, its inside (the room's walls, floor and ceiling drawn within the house, its furniture, a door leaf in
// each doorway swinging about its hinge, its windows), and the inn's and the smithy's signs over their doors;
// and the town's notice board in the first street.
//
// A door prop of a town house: at the middle of its doorway on the front wall's foot, at the ground's height,
// its facing the front's outward normal; flag bit 0 set (an entrance), bits 1 and 2 clear; lock 1 (barred by
// the hours of its building); its room key the building's place << 11 | building; a house's door belongs to
// the household of its slot (owner and owner number the door's number, key kind 1 "household"), a public
// building's to nobody (key kind 0).
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_world::sample {

// The ground's height at chunk-local (x, z) as a typical chunk lays it.
using ChunkGround = std::function<double(double, double)>;

// The link of the posts of doorway `slot` of house `house` of the typical chunk at `coord`: the door key of a
// town house's doorway, `typical_door_link` for the other houses' doorways, which stay shut for good.
std::uint32_t house_door_link(ChunkCoord coord, std::size_t house, std::size_t slot);

// Cuts the doorways through the fronts of the chunk's town houses in `draws` (the chunk's kit list, one frame a
// house in `typical_house_frames`'s order) and moves their front windows aside of them.
void open_town_doorways(ov_buildings::draws::KitDraws& draws, ChunkCoord coord, const ChunkGround& ground);

// Adds the model names the chunk's town pieces are drawn with to `file` (after its own, with no placement) and
// places the signs and the notice board among them. Gives how many placements it added (each after every
// placement before it).
std::size_t add_town_models(ChunkFile& file, const ChunkGround& ground);

// Appends the door props of the chunk's town houses.
void add_town_doors(std::vector<FileProp>& props, ChunkCoord coord, const ChunkGround& ground);

// Appends the insides of the chunk's town houses; `file` holds the model names `add_town_models` added.
void add_town_insides(std::vector<chunk_data::Inside>& insides, const ChunkFile& file, const ChunkGround& ground);

}  // namespace ov_world::sample
