// This file defines `sample_people_realm`, the realm the sample world is played with: the people's test town
// (ov_rules/sample/people_town.hpp: the town "Konungsheim" round the world's zero, its village and hamlet,
// with persons of most roles), which lies inside the sample block, under the sample realm's names, with the
// knight starting among the town's houses and the horse beside him, the town's trade (its smithy, inn and
// merchant's stall, and a notice board in the first street), a flock of sheep grazing nearby and a
// rowboat moored on the pond east of the market (the program's sample world digs it, `kSamplePond`), a wolf
// pack's ground in the wood beyond the first street (the realm's one foe camp), its buildings laid into the
// houses the sample chunks draw (each in the drawn house nearest where the people's town has it, its interior
// fitted inside the walls, its households' doors on the house's front wall and its yards before them; the first
// street's household chests are the chunks', `ov_world::sample::kSampleTownChests`) and on the sample world's
// ground (each floor at the ground under the building, each bed, seat and work spot at its height over the
// ground under it), each furnished with its room, its two doors and its light as the chunks draw them
// (ov_world/sample/sample_town.hpp), and with a carter: the farmer of the
// hamlet "Vognby" 1 km east on the road, who drives his ox cart into town past the pond in the morning and
// waits with it at the market through noon; and `write_sample_people`, which writes it as the sample world's
// realm file.
//
//   ov_world::sample::write_sample_world(dir.path());
//   ov_app::sample::write_sample_people(dir.path());  // replaces "chunks/realm.bin"
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_world/sample/sample_town.hpp"

#include <filesystem>

namespace ov_app::sample {

// Where the knight starts: 13 m north of the houses' row (the drawn houses round z = 75), between two of its
// houses, facing it (−Z).
inline constexpr double kPeopleStartX = 20.0;
inline constexpr double kPeopleStartZ = 88.0;
// The town's notice board, in the first street 3 m before the knight's start, facing north, where the chunk
// that holds it draws it.
inline constexpr double kBoardX = ov_world::sample::kTownBoardX;
inline constexpr double kBoardZ = ov_world::sample::kTownBoardZ;
static_assert(kBoardX == kPeopleStartX + 2.0 && kBoardZ == kPeopleStartZ - 3.0);
// The town's two market stalls, in the first street 7 m before the knight's start, between the backs of the
// houses' row and the yards before the next one.
inline constexpr double kStallX = kPeopleStartX - 2.0;
inline constexpr double kStallZ = kPeopleStartZ - 7.0;
inline constexpr double kStallGap = 4.0;  // the second stall lies this far east of the first
// The middle of the sheep's pasture.
inline constexpr double kSheepX = 30.0;
inline constexpr double kSheepZ = 120.0;

// The middle of the pond in world metres (chunk (0, −1) holds it), and where its boat is moored on the west
// shore: the boat lies 1.97 m out from there, bow east.
inline constexpr double kPondX = 50.0;
inline constexpr double kPondZ = -10.0;
inline constexpr double kMooringX = 43.6;

// The wolves' ground: a foe camp of a wolf pack in the wood north-east of the first street (in chunk (0, 2),
// where its houses' block gives way to the hills), some 100 m from the knight's start, well beyond the 60 m at
// which a camp brings its foes into the world.
inline constexpr double kWolfGroundX = 50.0;
inline constexpr double kWolfGroundZ = 180.0;

ov_realm::Realm sample_people_realm();

// Writes `sample_people_realm`, with the block's places to find (`ov_world::sample::add_sample_places`), into
// `folder` as "chunks/realm.bin" (the folder must exist).
void write_sample_people(const std::filesystem::path& folder);

}  // namespace ov_app::sample
