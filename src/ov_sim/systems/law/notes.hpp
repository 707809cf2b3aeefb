// This file defines `take_notes`, step 8 of a law tick: it drains `LawNotes`, the deeds the fighting
// behaviour saw, and acts on each in order. By kind, what `a`, `b` and `c` name:
//
//   kind  deed                                          a                  b          c
//   0     a player struck a person (flag: of the watch)  the person struck  place      player
//   1     a guard faces an armed player                  place              the guard  player
//   2     a person knows a player for a murderer         place              the person player
//   3     a player felled a person (flag: killed)        the person felled  place      player
//   4     a guard struck a player down                   the guard          player     -
//   5     a guard caught up with a player                the guard          player     -
//   6     a dead body was found (`who`, `tick`, x, z)    the dead person    place      the killer
//   7     a kinsman swears revenge                       place              the kinsman player
#pragma once

#include "ov_sim/systems/law/law.hpp"

namespace ov_sim::systems::law {

// The note kinds, by their codes.
enum class NoteKind : std::uint8_t {
  Struck = 0,
  FacesArmed = 1,
  KnowsMurderer = 2,
  Felled = 3,
  StruckDown = 4,
  CaughtUp = 5,
  BodyFound = 6,
  KinVow = 7,
};

// Drains `LawNotes` and acts on every note in order.
void take_notes(LawStep& step, LawScratch& scratch);

}  // namespace ov_sim::systems::law
