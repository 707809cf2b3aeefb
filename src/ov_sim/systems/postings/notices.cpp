#include "ov_sim/systems/postings/notices.hpp"

#include "ov_sim/systems/foes/camps.hpp"

namespace ov_sim::systems::postings {

std::vector<Notice> make_notices(const PostingsContext&, std::uint64_t, std::uint32_t, std::uint32_t) { return {}; }

std::uint64_t notice_camp_limit(const Postings& postings, const foes::camps::Camps& camps) {
  return postings.camp_limit.value_or(camps.camps.size());
}

std::uint32_t notice_pay(double) { return 5; }

}  // namespace ov_sim::systems::postings
