/*
 * Produces three realm records for samples and tests: a small hand-written one with many kinds of
 * content, one that scales with a size and a seed, and an arena that is little more than a header.
 * The first two mix RealmBuilder's add calls with direct writes to the same record and end in
 * build(), which sets the building runs and fills lists left short. Cross-references are plain
 * indexes, so the order of the add calls decides what an index means, and lists kept per place
 * must follow the order of the places.
 */
#include "ov_realm/sample/sample_realm.hpp"

#include "ov_base/random.hpp"
#include "ov_realm/sample/realm_writer.hpp"

namespace ov_realm::sample {

namespace {

// Makes one spot whose optional fields follow a bit mask: 1 sets alt_name, 2 alt_point and 4
// extra. Mask 6 at (5, 6) gives alt_point (6.5, 5.75) and extra 2.75 and leaves alt_name alone.
// Words go through the builder because a new one has to be added to the string table. The heading
// is made from a stored integer, so it survives writing and reading unchanged.
Spot spot(RealmBuilder& b, double x, double z, std::string_view kind, std::uint8_t optional_fields) {
  Spot s{.position = {x, z}, .heading = angle_value(8191), .kind = b.text(kind), .number = -3, .flag = true};
  if (optional_fields & 1) s.alt_name = b.text("bench");
  if (optional_fields & 2) s.alt_point = Point{x + 1.5, z - 0.25};
  if (optional_fields & 4) s.extra = 2.75;
  return s;
}

}  // namespace

// Covers both sides of many choices: optional parts present and absent, lists with and without
// entries, signed fields below zero, integers at the limit of their type. New values have to lie
// on the file's grid (whole centimetres for lengths, unit_value and angle_value for the 16-bit
// fields) if the record is to compare equal after a round trip.
Realm sample_realm() {
  RealmBuilder b;
  // A reference to the builder's own record, not a copy, so direct writes through r and the add
  // calls on b work on the same realm and can be mixed.
  Realm& r = b.realm();
  // Has to stay the first text() call. Indexes are handed out on first use, and string fields left
  // at 0 further down, such as the one in the second camp site, refer to this entry.
  b.text("");  // index 0: the empty text

  // Header.
  r.header = RealmHeader{.name_a = b.text("Ombrevel"),
                         .map_name = b.text("The Vale"),
                         .seed = 0xDEADBEEF,
                         .half_extent = 2048,
                         .extra_int = -7,
                         .centre = 2048,
                         .extra_count = 300,
                         .flag_b = true,
                         .flag_c = false,
                         .centre_point = Point{2050.5, 2040.25},
                         .extra_value = 12.34,
                         .player_start = {100.5, 200.25, angle_value(16383)},
                         .horse_start = {101.5, 199.25, angle_value(-32767)},
                         .extra_point = {-1.01, 3.03},
                         .outline = {{0, 0}, {4096, 0}, {4096, 4096}}};

  // Two places with buildings, an interior, people.
  const std::uint32_t town =
      b.add_place(RealmPlace{.name = b.text("Ashford"),
                             .kind = b.text("city"),
                             .label_c = b.text("c"),
                             .label_d = b.text("d"),
                             .centre = {1000, 1000},
                             .radius = 150.5,
                             .lanes = {{b.text("street"), 4.5, {{990, 1000}, {1010, 1000.01}}}},
                             .areas = {{b.text("churchyard"), 0, {{0, 0}, {10, 0}, {10, 10}}}},
                             .shapes = {{{{1, 1}, {2, 2}}, b.text("well"), true, {1.5, 1.5}, Path{{3, 3}}},
                                        {{}, b.text("plain"), false, {}, std::nullopt}},
                             .fields = {{b.text("pasture"), 0, {{-5, -5}, {-6, -6}, {-7, -5}}}},
                             .tagged_areas = {{b.text("market"), b.text("green"), {{20, 20}}}},
                             .outlines_a = {{{30, 30}, {31, 30}, {31, 31}}},
                             .outlines_b = {{}},
                             .marks = {{7, {40, 40}, {{41, 41}}}},
                             .bands = {{2.5, {{50, 50}, {60, 60}}}},
                             .extra_int = -12345});
  // The village gets index 1, as the town took 0. The per-place lists below (nets, places_trade)
  // are written in that order.
  const std::uint32_t village =
      b.add_place(RealmPlace{.name = b.text("Brook"), .kind = b.text("village"), .centre = {-500, 300}, .radius = 80});

  // The town's two buildings are added back to back as 0 and 1, and the village's follows as 2,
  // because build() stops on a place whose buildings are not one run. A cosine of 0 with a sine of
  // 32767/32767 = 1 turns the inn by a quarter.
  const std::uint32_t inn = b.add_building(town, RealmBuilding{.kind = b.text("inn"),
                                                               .label = b.text("The Crown"),
                                                               .trade = b.text("inn"),
                                                               .tag_bits = 0x01020304,
                                                               .origin = {1005.5, 998.25},
                                                               .rot_cos = unit_value(0),
                                                               .rot_sin = unit_value(32767),
                                                               .base_height = 12.5,
                                                               .footprint_offset = {0.5, -0.5},
                                                               .footprint_size = {12, 8},
                                                               .extra_height = 6.25,
                                                               .size_a = 3.5,
                                                               .size_b = 4.5,
                                                               .flag_0 = true,
                                                               .flag_2 = true,
                                                               .flag_4 = true});
  // -32768 is the lowest 16-bit integer, one step beyond the -32767 that mirrors 32767, so this
  // building covers the uneven end of the range.
  b.add_building(town, RealmBuilding{.kind = b.text("watchHouse"),
                                     .trade = b.text("smithy"),
                                     .origin = {990, 990},
                                     .rot_cos = unit_value(-32768),
                                     .flag_1 = true,
                                     .flag_3 = true});
  b.add_building(village, RealmBuilding{.kind = b.text("byre"), .origin = {-505, 300}});

  // The two rooms split the 12 by 8 bounds at x = 0, and the bounds match the inn's
  // footprint_size. In the spot, 23170/32767 is about 0.7071, so the pair with opposite signs is a
  // diagonal direction of length 1. The second opening sets three fields and keeps the defaults
  // for the rest.
  RealmInterior interior{.code = 9,
                         .open_flag = true,
                         .bounds = {-6, -4, 6, 4},
                         .rooms = {{b.text("cell"), 1, 2, {-6, -4, 0, 4}, 0, 3, true, -1},
                                   {b.text("hall"), 0, 0, {0, -4, 6, 4}, 0.5, 3.5, false, 0}},
                         .floors = {{{-6, -4, 6, 4}, 0, 0.5, 7}},
                         .walls = {{{-6, -4}, {6, -4}, 0, 3, 0.3, b.text("stone")}},
                         .openings = {{.code = 2,
                                       .at = {0, 0.25, -4},
                                       .facing = 3,
                                       .width = 1.2,
                                       .height = 2.1,
                                       .hinge = {-0.6, -4},
                                       .swing = -1,
                                       .amount = 1.25,
                                       .lit = true,
                                       .flag_b = false,
                                       .label = b.text("door"),
                                       .side_a = 0,
                                       .side_b = -1,
                                       .name_b = b.text("front"),
                                       .name_c = b.text("cell"),
                                       .code_b = 4},
                                      {.swing = 1, .amount = 0.000244140625, .flag_b = true}},
                         .fixtures = {{b.text("pallet"), {1, 0, 1}, 1, 1.9, 0.4, 0.8, 0xAABBCCDD, -1, 2, true, false},
                                      {b.text("hearth"), {2, 0, 2}, 2, 1, 1, 1, 0, 0, 0, true, true}},
                         .markers = {{5, b.text("mark"), {0, 1, 0}, -2, 3, 44}},
                         .fires = {{b.text("hearth"), {2, 0.5, 2}, 1, 3.5, 1.5, -4, 5}},
                         .spots = {{b.text("sit"),
                                    b.text("cook"),
                                    {1, 0, 1},
                                    unit_value(23170),
                                    unit_value(-23170),
                                    1,
                                    0,
                                    0,
                                    1,
                                    {1.5, 1.5},
                                    0.25,
                                    true}},
                         .groups = {{1, 2, b.text("group"), {0, 4, 4}}},
                         .posts = {{{3, 3}, 0.3, 0, 3}},
                         .zones = {{-1, -1, 1, 1}},
                         .dots = {{{0, 2, 0}, 6, 0.15}}};
  // One call stores the interior, its graph and the inn's link to it, which keeps the graph list
  // in step with the interiors. The graph is the chain 0-1-2: node 0 has neighbour 1, node 1 has 0
  // and 2, node 2 has 1, so the offsets are 0, 1, 3, 4.
  b.add_interior(inn, std::move(interior),
                 make_indoor_graph({{0, 0, 0}, {1, 0, 0}, {2, 0, -0.5}}, std::vector<Edge>{{0, 1}, {1, 2}}));
  // make_indoor_graph takes only nodes and edges, so tagged and entries are set afterwards. Index
  // 0 is the inn's graph, because its interior is the first one added. Two of the tagged pairs
  // start with 3: a first value may repeat.
  r.indoor_graphs[0].tagged = {{3, 7}, {3, 8}, {1, 0x10002}};
  r.indoor_graphs[0].entries = {{-1, 0, {0.5, -4}, 77}, {2, 3, {1, 1}, 0}};

  const std::uint32_t smiths = b.add_household(town, Household{.value_a = 1,
                                                               .value_b = 2,
                                                               .value_c = 0,
                                                               .name_a = b.text("Smiths"),
                                                               .value_d = -9,
                                                               .name_b = b.text("forge"),
                                                               .flag = true});
  const std::uint32_t farmers = b.add_household(village, Household{.value_c = -1});
  // Other records refer to a person by the index returned here (0), not by the id 1001. add_person
  // also takes the person's place from the household and appends to its members, so neither is set
  // by hand.
  const std::uint32_t smith = b.add_person(smiths, RealmPerson{.id = 1001,
                                                               .name = b.text("Aldo"),
                                                               .name_b = b.text("b"),
                                                               .flag_a = true,
                                                               .age = 2,
                                                               .day_order = 5,
                                                               .role = b.text("smith"),
                                                               .name_d = b.text("dd"),
                                                               .name_e = b.text("ee"),
                                                               .kin = b.text("head"),
                                                               .value_a = -0.001,
                                                               .value_b = 65.535,
                                                               .fiddler = true});
  b.add_person(smiths, RealmPerson{.id = 1002, .age = 0, .role = b.text("child"), .kin = b.text("child")});
  b.add_person(farmers, RealmPerson{.id = 2001, .age = 3, .role = b.text("farmer"), .kin = b.text("head")});

  // Walk records of both places; the town's has obstacles and an exempt range.
  r.nets = {make_walk_record({{990, 990}, {1000, 990}, {1000, 1000}}, std::vector<Edge>{{0, 1}, {1, 2}, {0, 2}},
                             {{{995, 995}, {996, 995}, {996, 996}}, {}}, 1, 2),
            make_walk_record({}, {})};
  // The town's walk record joins three nodes in a triangle. Each edge is given once and stored in
  // both directions, which makes the offsets 0, 2, 4, 6. Its exempt range [1, 2) holds just the
  // second, empty polygon. The line is pushed separately because make_walk_record has no parameter
  // for lines.
  r.nets[0].lines.push_back({});

  // The way graph with a flagged edge, and its way nodes.
  r.way_graph = make_way_graph({{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                               std::vector<Edge>{{0, 1, 1}, {1, 2, 0}, {2, 3, 1}, {0, 3, 0}});
  // One entry for each of the four graph nodes, so build() has none to fill in. A node added to
  // the graph without an entry here would get a default one.
  r.way_nodes = {{1, true, false}, {1, false, true}, {0, true, true}, {3, false, false}};

  // Spots of the town only (the list may be shorter than the places).
  PlaceSpots spots;
  // Positions count up from (1, 2) to (35, 36) without repeating, so a spot read into the wrong
  // list shows as a difference. The last argument varies the optional fields, from 0 for none to 7
  // for all three.
  spots.keyed_1 = {{4, spot(b, 1, 2, "door", 0)}};
  spots.groups_2 = {{8, {spot(b, 3, 4, "yard", 1), spot(b, 5, 6, "garden", 6)}}};
  spots.keyed_3 = {{0, spot(b, 7, 8, "bench", 7)}};
  spots.spots_4 = {spot(b, 9, 10, "work", 2)};
  spots.spots_5 = {spot(b, 11, 12, "field", 4)};
  spots.spot_sets_6 = {{spot(b, 13, 14, "stall", 0)}, {}};
  spots.spots_7 = {spot(b, 15, 16, "market", 0)};
  spots.spots_8 = {spot(b, 17, 18, "green", 0)};
  spots.spots_9 = {spot(b, 19, 20, "shore", 0)};
  spots.spots_10 = {spot(b, 21, 22, "post", 0)};
  spots.spots_11 = {spot(b, 23, 24, "innSeat", 0)};
  spots.groups_12 = {{1, {spot(b, 25, 26, "innBar", 0)}}};
  // Key 2 comes without spots, so an empty group is written as well.
  spots.groups_13 = {{2, {}}};
  spots.clusters_14 = {{3, {spot(b, 27, 28, "pew", 0)}, {}, spot(b, 29, 30, "altar", 1), spot(b, 31, 32, "hearth", 2)}};
  spots.markers_15 = {{b.text("marker"), {33, 34}, unit_value(100), unit_value(-100), 5.5, -6}};
  spots.keyed_16 = {{16, spot(b, 35, 36, "wall", 4)}};
  r.place_spots = {std::move(spots)};

  // 0xFFFFFFFF here and 2147483647 in index_pairs are the largest unsigned and signed 32-bit
  // values, and index_pairs also holds -1. A field read too narrow or with the wrong sign would
  // not compare equal.
  r.link_lists = {{{{1, 2, b.text("link"), 0xFFFFFFFF, true}}}, {}};
  r.index_pairs = {{{{1, 2}, {3, 4}}, {-1, 0, 2147483647}}, {}};
  r.discovery_sites = {{{1, 0.05, 2}, b.text("Old Stone")}};
  // The second site has nullopt where the first has 12.5, so the optional number is covered both
  // set and unset.
  r.camp_sites = {{{300, 400}, 12.5, 2, 1, 9, true, b.text("Wolf Den"), -77},
                  {{310, 410}, std::nullopt, 0, 2, 0, false, 0, 0}};
  // The second cave sets only its name and item, so a bare cave without an extent is written next
  // to a full one.
  r.caves = {Cave{.name = b.text("Deep"),
                  .position = {600, 700},
                  .tunnel = {{600, 10, 700, 2.5}, {610, 9.5, 705, 3}},
                  .nodes = {{{601, 10, 701}, 1.5, 3, 2.5}},
                  .camp_links = {{0, false}, {1, true}},
                  .spawns = {{{605, 9, 702}, 2, true}},
                  .marks = {{{606, 9, 703}, 2.55}},
                  .item = b.text("gold"),
                  .extent = CaveExtent{1, 2, 3},
                  .outline = {{590, 690}, {620, 690}, {620, 720}}},
             Cave{.name = b.text("Shallow"), .item = b.text("bow1")}};
  // Side 2 goes with 2 * 2 = 4 levels. Section 16 is written because this grid is set; without a
  // grid the writer leaves that section out. 255.99609375 is 256 - 1/256, which a float holds
  // exactly.
  r.level_grid = LevelGrid{.levels = {1.0f, 1.5f, 2.0f, 255.99609375f}, .cell = 512, .origin = -100.5, .side = 2};
  r.waters = {{b.text("Lake"), 3.25, {{0, 0}, {50, 0}, {50, 50}}, 1, 2, 3, 4, true}, {}};
  r.landings = {{2, 0, 17, {10, 3.5, 10}, {11, 11}, unit_value(32767), unit_value(0)}, {0, -1, 0, {}, {}, 0, 0}};
  r.wall_lines = {{0, 2.5, {{0, 0}, {100, 0}}}, {1, 1.6, {{5, 5}}}, {2, 0, {}}};
  r.wall_rings = {{{500, 500}, 8}};
  // The first herd sets option_3 to option_7 and the second leaves them all unset. The household
  // field is signed, hence the cast of the unsigned index; the second herd's -1 can't be the index
  // of a household.
  r.herds = {
      Herd{
          .kind = 14,
          .variant = 3,
          .home_place = village,
          .household = static_cast<std::int32_t>(farmers),
          .count = 6,
          .second_count = 2,
          .extra = 0x12345678,
          .flag0 = true,
          .flag1 = false,
          .flag2 = true,
          .area = {{0, 0}, {10, 0}, {10, 10}},
          .anchor = {5, 5},
          .span = 7.5,
          .gather_point = {6, 6},
          .option_3 = std::vector<Path>{{{1, 1}, {2, 2}}, {}},
          .option_4 = HerdPointPlace{{3, 3}, town},
          .option_5 = HerdPlacePath{village, {{4, 4}}, {5, 5}},
          .option_6 = HerdPathPoints{{{6, 6}}, {7, 7}, {8, 8}},
          .option_7 =
              HerdMarks{{{9, 9}}, {10, 10}, unit_value(1), unit_value(-1), {{{11, 11}, angle_value(32767), {12, 12}}}}},
      Herd{.kind = 0, .home_place = town, .household = -1}};
  r.line_pieces = {{{10, 20, unit_value(32767), unit_value(0), 3.5, b.text("dryStoneWall")}}, {}};
  r.building_rects = {{-6, -4, 6, 4}, {-2, -2, 2, 2}};
  r.named_points = {{1000, 1000, b.text("Ashford")}, {-500, 300, 0}};
  r.sites = {{700, 800, b.text("landmark"), b.text("Tall Rock"), b.text("c"), -5, b.text("d"), b.text("e")}};
  // Once trade is given for one place, the list needs an entry for every place, so the village has
  // an empty one. keeper is the index returned by add_person.
  r.places_trade = {PlaceTrade{{{.value_a = 1,
                                 .value_b = 0,
                                 .value_c = -1,
                                 .keeper = smith,
                                 .label = b.text("Forge"),
                                 .trade_kind = 11,
                                 .flag_a = true,
                                 .flag_b = true}},
                               {{990, 1000, unit_value(0), unit_value(32767)}}},
                    PlaceTrade{}};
  return b.build();
}

// Builds a realm whose lists grow with the size. The same size and seed give the same realm,
// because the random values come from one generator in a fixed order. A coordinate() call added,
// removed or moved changes the positions drawn after it. Braced lists evaluate left to right, so x
// is drawn before z.
Realm large_realm(const LargeRealmSize& size) {
  RealmBuilder b;
  Realm& r = b.realm();
  ov_base::Mulberry32 rng(size.seed);
  // Gives 0 to 3999.99 in steps of a centimetre: a draw of 123456 becomes 1234.56. Further down
  // the result is divided by 100 or 20, which gives finer steps that the file rounds away.
  const auto coordinate = [&] { return static_cast<double>(rng.next_u32() % 400000) / 100.0; };
  // These arrays hold string indexes, not words, so the loops can pick one with a modulo and
  // assign it straight to a field.
  const std::uint32_t kinds[] = {b.text("city"), b.text("village"), b.text("hamlet")};
  const std::uint32_t trades[] = {b.text("inn"), b.text("smithy"), b.text("bakehouse"), b.text("byre")};
  const std::uint32_t roles[] = {b.text("farmer"), b.text("smith"), b.text("guard"), b.text("child")};
  for (std::uint32_t i = 0; i < 64; ++i) b.text("name " + std::to_string(i));

  // p doubles as the place's index, since each turn adds exactly one place and none exist before.
  // nets, place_spots and places_trade also get one push per turn, which keeps entry p with place
  // p.
  for (std::uint32_t p = 0; p < size.places; ++p) {
    RealmPlace place{.name = 4 + p % 64, .kind = kinds[p % 3], .centre = {coordinate(), coordinate()}, .radius = 120};
    // Lanes run at a constant z, 1 m apart. The 12 points of a lane lie up to 40 m beyond the
    // centre in x, in no particular order.
    for (std::uint32_t l = 0; l < 2 * size.detail; ++l) {
      Path line;
      for (std::uint32_t k = 0; k < 12; ++k) line.push_back({place.centre.x + coordinate() / 100, place.centre.z + l});
      place.lanes.push_back({kinds[0], 3.5, std::move(line)});
    }
    place.areas.push_back({kinds[1], 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    // After this move only place.centre is read from the local variable. Don't use its lanes or
    // areas below, as their contents now belong to the builder.
    b.add_place(std::move(place));
    // All buildings of place p are added before the next place starts, which gives the single run
    // build() requires. Building k of place p gets index p * buildings_per_place + k: with 3 per
    // place, building 1 of place 2 is number 7.
    for (std::uint32_t k = 0; k < size.buildings_per_place; ++k) {
      const std::uint32_t building = b.add_building(p, {.kind = trades[k % 4],
                                                        .trade = trades[(k + 1) % 4],
                                                        .origin = {coordinate(), coordinate()},
                                                        .footprint_size = {10, 8}});
      // Just the first building of a place gets an interior, so there is one per place, or none at
      // all when buildings_per_place is 0.
      if (k == 0) {
        RealmInterior in{.bounds = {-5, -4, 5, 4}};
        for (std::uint32_t s = 0; s < 4 * size.detail; ++s) {
          in.rooms.push_back({.area = {-5, -4, 5, 4}, .top = 3});
          // Room 0 is there for the first spot too, because the same turn has already pushed a
          // room.
          in.spots.push_back(
              {.activity = trades[s % 4], .at = {1.25, 0, static_cast<double>(s)}, .dir_x = 1, .room = 0});
          in.fixtures.push_back({.kind = trades[0], .at = {1, 0, 1}, .width = 1, .height = 1, .depth = 1});
        }
        std::vector<Point3> nodes;
        std::vector<Edge> edges;
        // The nodes form a chain: detail 2 gives 16 nodes and 15 edges. The n > 0 test keeps the
        // unsigned n - 1 from wrapping at the first node.
        for (std::uint32_t n = 0; n < 8 * size.detail; ++n) {
          nodes.push_back({static_cast<double>(n), 0, 1});
          if (n > 0) edges.push_back({n - 1, n});
        }
        b.add_interior(building, std::move(in), make_indoor_graph(std::move(nodes), edges));
      }
    }
    // A walk record: a ring of nodes and two obstacle polygons.
    Path nodes;
    std::vector<Edge> edges;
    const std::uint32_t walk_nodes = 64 * size.detail;
    // The modulo closes the ring, and each node is also linked to the one 7 further on while that
    // exists. Detail 2 gives 128 nodes, 128 ring edges (the last from 127 to 0) and 121 longer
    // ones. With detail 0 the loop doesn't run, so the modulo by zero is never reached.
    for (std::uint32_t n = 0; n < walk_nodes; ++n) {
      nodes.push_back({place.centre.x + coordinate() / 20, place.centre.z + coordinate() / 20});
      edges.push_back({n, (n + 1) % walk_nodes});
      if (n + 7 < walk_nodes) edges.push_back({n, n + 7});
    }
    std::vector<Path> polygons;
    // Adds 4 * detail squares with 5 m sides, 8 of them for detail 2. Each is shifted 1 m from the
    // one before, so neighbours overlap by 4 m. The exempt range [0, 1) passed below covers the
    // first square.
    for (std::uint32_t k = 0; k < 4 * size.detail; ++k) {
      polygons.push_back({{place.centre.x + k, place.centre.z},
                          {place.centre.x + k + 5, place.centre.z},
                          {place.centre.x + k + 5, place.centre.z + 5},
                          {place.centre.x + k, place.centre.z + 5}});
    }
    r.nets.push_back(make_walk_record(std::move(nodes), edges, std::move(polygons), 0, 1));
    PlaceSpots spots;
    for (std::uint32_t s = 0; s < 8 * size.detail; ++s) {
      spots.spots_4.push_back(
          {.position = {coordinate(), coordinate()}, .heading = angle_value(100), .kind = trades[s % 4]});
    }
    r.place_spots.push_back(std::move(spots));
    // The place's trade list: a shop in each building, kept by the place's first resident (person p, whose
    // household is the place's first), with the site id's upper bits naming the place, and a notice board.
    PlaceTrade trade;
    for (std::uint32_t k = 0; k < size.buildings_per_place; ++k) {
      // value_a keeps the shop number in its low 12 bits and the place above them, so it is unique
      // as long as a place has at most 4096 shops. keeper names a person who is added only after
      // this loop, which works because person indexes follow the order of adding. The check for
      // zero persons avoids a modulo by zero.
      trade.shops.push_back({.value_a = p * 4096 + k,
                             .value_b = static_cast<std::int32_t>(k),
                             .keeper = size.persons == 0 ? 0 : p % size.persons,
                             .label = 4 + (p + k) % 64,
                             .trade_kind = static_cast<std::uint8_t>((p + k) % 12)});
    }
    trade.spots.push_back({place.centre.x + 2, place.centre.z + 2, unit_value(0), unit_value(32767)});
    r.places_trade.push_back(std::move(trade));
  }
  // 100 persons give 26 households, and there is at least one whenever there is a place. Without
  // places the count must be 0, since h % size.places would divide by zero. A place gets a
  // household of its own only if there are at least as many households as places.
  const std::uint32_t households = size.places == 0 ? 0 : size.persons / 4 + 1;
  for (std::uint32_t h = 0; h < households; ++h) b.add_household(h % size.places, {.value_c = -1});
  // People are dealt out in rounds: with 26 households, persons 0, 26, 52 and 78 share household
  // 0. Without places there are no households, and nobody is added whatever size.persons says.
  for (std::uint32_t k = 0; k < size.persons && households > 0; ++k) {
    b.add_person(k % households, {.id = k,
                                  .name = 4 + k % 64,
                                  .age = static_cast<std::uint8_t>(k % 4),
                                  .role = roles[k % 4],
                                  .kin = roles[(k + 1) % 4],
                                  .value_a = 0.5,
                                  .value_b = 7.25});
  }
  Path way_nodes;
  std::vector<Edge> way_edges;
  // The way graph is one chain with four nodes per place, 80 nodes and 79 edges for 20 places. The
  // flag is 1 on edges that end at an odd n. r.way_nodes is left empty, so build() supplies an
  // entry per node.
  for (std::uint32_t n = 0; n < size.places * 4; ++n) {
    way_nodes.push_back({coordinate(), coordinate()});
    if (n > 0) way_edges.push_back({n - 1, n, static_cast<std::uint8_t>(n & 1)});
  }
  r.way_graph = make_way_graph(std::move(way_nodes), way_edges);
  return b.build();
}

// Describes a bare arena without places, people or graphs, so the record is filled directly and
// needs no build(). The outline is a diamond with its corners spawn metres from the centre: centre
// (0, 0) and spawn 30 give (30, 0), (0, 30), (-30, 0) and (0, -30).
Realm arena_realm(Point centre, double radius, double spawn) {
  Realm realm;
  // Provides index 0, which string fields left at their default of 0 refer to.
  realm.strings = {""};
  realm.header.seed = 0xA4E4A;
  realm.header.half_extent = radius;
  // This field is an integer and takes only x, cut towards zero: 10.7 becomes 10 and -10.7 becomes
  // -10. centre_point keeps the full position. x has to fit a 32-bit integer, as the cast is
  // undefined beyond that.
  realm.header.centre = static_cast<std::int32_t>(centre.x);
  realm.header.centre_point = centre;
  realm.header.extra_value = radius;
  realm.header.extra_point = {centre.x, centre.z + 10.0};
  realm.header.outline = {{centre.x + spawn, centre.z},
                          {centre.x, centre.z + spawn},
                          {centre.x - spawn, centre.z},
                          {centre.x, centre.z - spawn}};
  return realm;
}

}  // namespace ov_realm::sample
