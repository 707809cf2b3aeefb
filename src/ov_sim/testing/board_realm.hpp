// This file defines `BoardRealm`, a small hand-built realm for the notice tests: places, persons and sites
// put in by name and position, with the trade tables (boards and the goods of each place) built over it.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_realm/sample/realm_text.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/trade_sites.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ov_sim::testing {

struct BoardRealm {
  ov_realm::Realm realm{};
  std::vector<systems::trade::sites::Board> boards{};
  std::vector<std::set<ov_rules::items::ItemKind>> goods{};  // per place

  // The string index of `text`, added when new.
  std::uint32_t word(std::string_view text) { return ov_realm::sample::realm_text(realm, text); }

  std::uint32_t place(const std::string& name, const std::string& kind, double x, double z, double radius = 50.0) {
    ov_realm::RealmPlace p;
    p.name = word(name);
    p.kind = word(kind);
    p.centre = {x, z};
    p.radius = radius;
    realm.places.push_back(std::move(p));
    realm.places_persons.emplace_back();
    goods.emplace_back();
    return static_cast<std::uint32_t>(realm.places.size() - 1);
  }

  // A person of `home`: by default a grown man (life stage 2, the woman's flag clear).
  std::uint32_t person(const std::string& name, const std::string& role, std::uint32_t home, std::uint8_t stage = 2,
                       bool woman = false) {
    ov_realm::RealmPerson p;
    p.name = word(name);
    p.role = word(role);
    p.place = home;
    p.age = stage;
    p.flag_a = woman;
    realm.persons.push_back(p);
    const auto index = static_cast<std::uint32_t>(realm.persons.size() - 1);
    realm.places_persons[home].push_back(index);
    return index;
  }

  std::uint32_t site(const std::string& kind, const std::string& name, double x, double z, const std::string& sub = "",
                     const std::string& region = "") {
    realm.sites.push_back(ov_realm::RealmSite{
        .x = x, .z = z, .kind = word(kind), .name = word(name), .text_c = word(sub), .text_d = word(region)});
    return static_cast<std::uint32_t>(realm.sites.size() - 1);
  }

  void board(std::uint32_t place, double x, double z) { boards.push_back({.x = x, .z = z, .place = place}); }

  // A level grid of one level everywhere (a 1 x 1 grid over the whole world).
  void level(float value) {
    realm.level_grid =
        ov_realm::LevelGrid{.levels = {value, value, value, value}, .cell = 1e6, .origin = -1e6, .side = 2};
  }

  std::shared_ptr<const systems::trade::sites::TradeTables> tables() const {
    auto t = std::make_shared<systems::trade::sites::TradeTables>();
    t->realm = std::make_shared<const ov_realm::Realm>(realm);
    t->boards = boards;
    t->stocked = goods;
    return t;
  }
};

}  // namespace ov_sim::testing
