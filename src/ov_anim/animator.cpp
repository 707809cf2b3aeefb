#include "ov_anim/animator.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_anim::animator {

void Animator::update(const clip::ClipSet& set, std::size_t request) {
  if (request >= set.layer_requests.size()) ov_base::fatal("layer request {} outside the set", request);
  const LayerRequest& q = set.layer_requests[request];
  const auto& activities = set.activity_set.activities;
  if (q.activity >= activities.size()) ov_base::fatal("activity {} outside the set", q.activity);
  auto layer = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.group == q.group; });
  if (layer != layers.end() && layer->active != 0 && layer->request == request && layer->target == 1.0f &&
      activities[q.activity].hold == 0) {
    return;
  }
  if (layer == layers.end()) {
    const auto count = static_cast<std::uint32_t>(layers.size());
    Layer fresh{
        track::Track::make(bones, seed_base * 131u + count * 17u + 5u, prefers_alternative), 0, 0, q.group, 0.0f, 0.0f};
    layers.push_back(std::move(fresh));
    layer = layers.end() - 1;
  }
  layer->active = 1;
  layer->request = request;
  layer->target = 1.0f;
  const float blend = layer->weight > 0.01f ? std::min(q.fade_in, 0.2f) : 0.0f;
  layer->track.choose(set.activity_set, q.activity, true, blend);
}

}  // namespace ov_anim::animator
