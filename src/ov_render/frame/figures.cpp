#include "ov_render/face/figures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <memory>
#include <type_traits>
#include <utility>

namespace ov_render {

// The frame is made again in place as it comes back, which nothing may interrupt.
static_assert(std::is_nothrow_move_constructible_v<figures::FigureFrame>);

figures::HandOver figures_hand_over(Renderer& renderer) {
  figures::Figures& record = renderer.figures;
  if (record.lent) ov_base::fatal("the figure lists are lent to a presenter already");
  record.lent = true;
  const bool made = record.resources.has_value() || record.wanted;
  // Made by a move, the record's palette keeps its count of moves: its rows beyond the cut stay the ones the
  // figures of last frame wrote, and figures pushed as they were keep them.
  return {.frame = std::move(record.frame), .sheets = std::move(record.waiting), .wanted = record.wanted, .made = made};
}

void prepare_handed_figures(Renderer& renderer, figures::HandOver& handed) {
  figures::Figures& record = renderer.figures;
  if (!record.lent) ov_base::fatal("figure lists handed back that the renderer did not lend");
  record.lent = false;
  // Made again by a move rather than assigned one: an assigned palette counts a move, as its elements are not
  // the ones it held, and no figure would keep its rows next frame.
  std::destroy_at(&record.frame);
  std::construct_at(&record.frame, std::move(handed.frame));
  record.waiting = std::move(handed.sheets);
  record.wanted = handed.wanted;
  handed.sheets.sheets.clear();
  handed.wanted = false;
}

}  // namespace ov_render
