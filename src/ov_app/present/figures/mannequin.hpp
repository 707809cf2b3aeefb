// This file defines `person_look`, the tints a townsperson's key gives the box figure that stands in for the
// people's body models (`ov_anim::box_figures::mannequin_model`, in its four look parts: skin, shirt, trousers,
// shoes); each person's animator is `ov_anim::crowd::person_animator`.
#pragma once

#include "ov_render/face/figures.hpp"

#include <cstdint>

namespace ov_app::figures {

ov_render::figures::FigureLook person_look(std::uint32_t key);

}  // namespace ov_app::figures
