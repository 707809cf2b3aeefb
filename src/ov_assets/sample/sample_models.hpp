// This file defines the sample world's models: small glTF binary files for the names its chunks place
// ("town/kit" with variants v0 to v10, "tree/oak-0" to "tree/oak-17" with wind weights) and the two glowcaps
// ("groundcover/glowcapSmall", "groundcover/glowcapTall", four variants each), the ledge bush, the grave
// markers and mounds, and the six held gear models ("gear/hand", "gear/sword", "gear/shield", "gear/bow",
// "gear/arrow", "gear/staff", one variant a piece), the five models of the menus' backdrop ("menuscene/stone",
// "menuscene/tree", "menuscene/wood", "menuscene/cover", "menuscene/ground"), and the props the presenters ask
// for: the loot ("gear/loot", 13 parts), the staff's seed ("gear/seed"), the town props' kit with its chest
// ("townprops2/kit", v9 the body and v10 the lid), the stream stones ("rock/stream"), the cover's pebbles and
// slabs ("rock/pebble", four variants, "rock/slab", two), the ice magic's crystals
// ("ice/crystal", v0 to v3), the far woods' pine ("scotsPine/tree", with wind weights), the training dummy's four
// pieces ("gear/dummy"), the farm cart and its wheel ("cart/farmcart", "cart/wheel", four variants each), and
// the sample town's door leaf ("town/door"), room furniture ("town/furniture", six variants: five pieces and a
// household's chest), the inn's and the smithy's signs ("town/sign", v0 the tankard, v1 the anvil) and its notice
// board ("town/board"), written under "baked/".
//
//   ov_assets::sample::write_sample_models(folder);   // folder/baked/town/kit.glb, ...
//
// Kit pieces are boxes of stone and wood colours; an oak is a rigid eight-sided trunk and a swaying crown in
// one mesh (vertex colours, wind 0 on the trunk and 0.8 on the crown), 4.4 m wide and 8 m tall, so its
// crown gets a sway box and its trunk an outline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::sample {

// The oaks the sample chunks name.
inline constexpr int kSampleOaks = 18;

// The model names written, without "baked/" and ".glb".
std::vector<std::string> sample_model_names();

// The file of one of those names; empty for any other.
std::vector<std::uint8_t> sample_model(std::string_view name);

// Writes every sample model to `folder`/baked/{name}.glb, creating folders; stops the program when a file
// cannot be written.
void write_sample_models(const std::filesystem::path& folder);

}  // namespace ov_assets::sample
