/*
 * Builds what one player reads at one notice board, without changing any state. The party's taken
 * postings for that place come first, then the day's notices that are still free, each marked with
 * whether the player may take it. The day's list comes from `Postings` when it holds one for today
 * and is otherwise made on the spot. Debts at the place, regard there and the party's count of
 * open postings decide the marks, and the headline is settled last because it depends on the
 * finished list.
 */
#include "ov_sim/systems/postings/board_view.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/postings/notices.hpp"
#include "ov_sim/systems/postings/wording.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_sim::systems::postings {

namespace board_lines {

// The level every town trusts a stranger with, and what each point of regard adds.
constexpr double kTrustBase = 8.0;
constexpr double kTrustPerRegard = 3.0;

// Matches by id alone, so a posting held for another board would count too.
bool is_open(const Postings& postings, std::uint32_t id) {
  return std::any_of(postings.open_postings.begin(), postings.open_postings.end(),
                     [id](const OpenPosting& open) { return open.notice.id == id; });
}

// A camp notice is shown only while its camp is still there to clear.
bool camp_still_stands(const PostingsContext& context, const Notice& notice) {
  // Other kinds, and a camp notice without a camp index, pass untested.
  if (notice.kind != static_cast<std::uint8_t>(NoticeKind::Camp) || !notice.camp) return true;
  const std::vector<foes::camps::Camp>& camps = context.camps.camps;
  // The index is tested before the camp is read, so one past the end of the list counts as a camp
  // that is gone.
  return *notice.camp < camps.size() && camps[*notice.camp].remaining > 0;
}

// The order of the tests decides which reason shows: a bounty beyond the player's trust reads as
// Wanted for a wanted player and as LimitOpen when the party is full.
Availability availability_of(const Notice& notice, bool wanted, bool limit_reached, double trusted) {
  if (wanted && notice.bounty == 1) return Availability::Wanted;
  if (limit_reached) return Availability::LimitOpen;
  // The comparison is strict, so a beast exactly at the trusted level may be taken.
  if (notice.kind == static_cast<std::uint8_t>(NoticeKind::Landmark) && static_cast<double>(notice.level) > trusted) {
    return Availability::Untrusted;
  }
  return Availability::Free;
}

}  // namespace board_lines

bool wanted_at_board(const law_word::LawWord& law, std::uint32_t player, std::uint32_t place) {
  if (notorious(law, player, place)) return true;
  const auto here = law.wanted.find({player, place});
  return here != law.wanted.end() && here->second >= kWantedAtBoard;
}

// Regard 0.33 gives 8 + 3 × 0.33 = 8.99, short of a level 9 beast, while 0.34 gives 9.02. Missing
// or negative regard leaves the base of 8.
double trusted_level(const PostingsContext& context, std::uint32_t player, std::uint32_t place) {
  const std::optional<double> regard = law::regard_of(context.people, place, player);
  if (!regard) return board_lines::kTrustBase;
  return board_lines::kTrustBase + board_lines::kTrustPerRegard * ov_base::max_num(*regard, 0.0);
}

BoardView board_view(const PostingsContext& context, const Postings& postings, std::uint32_t player,
                     std::span<const ov_rules::items::ItemStack> bag, const BoardVisit& visit) {
  // The open count covers the postings of all boards, since the limit belongs to the party and not
  // to the place.
  BoardView view{
      .town = place_name(*context.data.realm, visit.place),
      .stamp = visit.stamp,
      .place = visit.place,
      .open_count = static_cast<std::uint32_t>(std::min<std::size_t>(postings.open_postings.size(), UINT32_MAX)),
      .open_limit = open_limit(context.tuning),
      .watch_only = visit.watch_only,
  };
  const bool wanted = wanted_at_board(context.law, player, visit.place);
  const double trusted = trusted_level(context, player, visit.place);

  for (const OpenPosting& open : postings.open_postings) {
    if (open.notice.place != visit.place) continue;
    if (visit.watch_only != 0 && open.notice.bounty != 1) continue;
    // The line state follows from the delivered flag: 0 gives a taken line, 1 a delivered one.
    view.entries.push_back(
        board_entry(context, open.notice, static_cast<std::uint8_t>(open.notice.delivered + 1), bag));
  }

  // Declared outside the branch because `today` may point into it until the loop below is done.
  std::vector<Notice> made;
  const std::vector<Notice>* today = nullptr;
  if (const auto stored = postings.day_notices.find(visit.place);
      stored != postings.day_notices.end() && stored->second.day == context.day) {
    today = &stored->second.notices;
  } else {
    made = make_notices(context, notice_camp_limit(postings, context.camps), visit.place, context.day);
    today = &made;
  }
  const bool limit_reached = view.open_count >= view.open_limit;
  for (const Notice& notice : *today) {
    if (board_lines::is_open(postings, notice.id)) continue;
    if (visit.watch_only != 0 && notice.bounty != 1) continue;
    if (!board_lines::camp_still_stands(context, notice)) continue;
    BoardEntry entry = board_entry(context, notice, kLineFree, bag);
    entry.availability =
        static_cast<std::uint8_t>(board_lines::availability_of(notice, wanted, limit_reached, trusted));
    view.entries.push_back(std::move(entry));
  }

  // Being wanted outranks an empty list, and the entries stay in the view beside the headline.
  // With neither, the headline stays unset.
  if (wanted && visit.watch_only != 0) {
    view.headline = fmt::format("The watch of {} has no work for you.", view.town);
  } else if (wanted) {
    view.headline = "The watch's notices are not for you here.";
  } else if (view.entries.empty()) {
    view.headline = "Nothing posted today.";
  }
  return view;
}

}  // namespace ov_sim::systems::postings
