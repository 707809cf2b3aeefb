// This file gathers the whole public interface of the entity-component framework: include it to write systems
// and schedules. See docs/ecs.md for a guide.
#pragma once

#include "ov_ecs/bundle.hpp"
#include "ov_ecs/change_detection.hpp"
#include "ov_ecs/commands.hpp"
#include "ov_ecs/entity.hpp"
#include "ov_ecs/query.hpp"
#include "ov_ecs/schedule.hpp"
#include "ov_ecs/system.hpp"
#include "ov_ecs/system_param.hpp"
#include "ov_ecs/world.hpp"
