// This file defines the world-level values that the play world's systems and presenters share: where the
// stream focus stands (`WorldPos`), where the camera looks (`Heading`), and whether the play world only backs
// the menus (`MenusOnly`).
#pragma once

namespace ov_world {

// A position in the world, metres in 64-bit floats; y is height.
struct WorldPos {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const WorldPos&, const WorldPos&) = default;
};

// The camera's horizontal forward direction: of unit length, or (0, 0) when it looks straight up or down.
struct Heading {
  double x = 0;
  double z = 0;
  friend bool operator==(const Heading&, const Heading&) = default;
};

// Resource: true while the play world only backs the menus, so that nothing of a game world is streamed or
// loaded. The game step writes it only when the application's flag differs, so change detection sees one
// change per switch.
struct MenusOnly {
  bool value = false;
  friend bool operator==(const MenusOnly&, const MenusOnly&) = default;
};

}  // namespace ov_world
