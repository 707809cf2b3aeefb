/*
 * Finds a townsperson's head by going from person index to record, from the record's `member` to
 * the crowd figure, and from that figure's animator model to `posed_head`.
 */
#include "ov_app/present/people/town_figures.hpp"

#include "ov_anim/crowd.hpp"
#include "ov_app/present/figures/head.hpp"

namespace ov_app::figures {

std::optional<std::array<double, 3>> person_head(const game::TownFigures& town, std::uint32_t index) {
  const people::PersonRecord* record = people::find_person(town.people, index);
  if (record == nullptr) return std::nullopt;
  const ov_anim::crowd::CrowdFigure& figure = town.people.crowd.figure(record->member);
  // An empty position list means there is no posed model to measure, so the caller gets none.
  if (figure.animator->model.positions.empty()) return std::nullopt;
  return posed_head(figure.animator->model, figure.shown, figure.move.heading, town.people.origin);
}

}  // namespace ov_app::figures
