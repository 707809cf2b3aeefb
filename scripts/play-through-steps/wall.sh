# shellcheck shell=bash
step_wall() {
  # wall: the nearest house of the first street, walked at until the knight stops. The sample chunks stand four
  # houses of 8 m along x by 6 m along z in each chunk, their corners at 8 and 24 m of the chunk's x and z: their
  # middles at 12 or 28 m along x and 11 or 27 m along z, their walls 4 and 3 m from the middle.
  read -r kx kz _ <<<"$(knight_at)"
  # Of two as near, the eastern one: the knight's horse waits 2.5 m west of his start, in the way to the other.
  read -r hx hz <<<"$(awk -v x="$kx" -v z="$kz" 'BEGIN { best = 1e9;
    for (i = -1; i <= 1; ++i) for (j = -1; j <= 1; ++j) for (a = 0; a < 2; ++a) for (b = 0; b < 2; ++b) {
      cx = 64 * (int(x / 64) + i) + 12 + 16 * a; cz = 64 * (int(z / 64) + j) + 11 + 16 * b;
      d = (cx - x) ^ 2 + (cz - z) ^ 2; if (d < best || (d == best && cx > bx)) { best = d; bx = cx; bz = cz } }
    print bx, bz }')"
  # Straight at the nearest wall, square to it: towards the middle along x when the knight stands off the house's
  # end walls, else along z.
  read -r tx tz <<<"$(awk -v x="$kx" -v z="$kz" -v cx="$hx" -v cz="$hz" 'BEGIN {
    clampx = x; if (clampx < cx - 3) clampx = cx - 3; if (clampx > cx + 3) clampx = cx + 3;
    clampz = z; if (clampz < cz - 2) clampz = cz - 2; if (clampz > cz + 2) clampz = cz + 2;
    ax = x - cx; if (ax < 0) ax = -ax; az = z - cz; if (az < 0) az = -az;
    if (ax - 4 > az - 3) print cx, clampz; else print clampx, cz }')"
  # Held short of the wall (a passer-by, the horse), he steps aside and walks at it again.
  for side in d a d; do
    stop_at_solid=1 walk_to "$tx" "$tz" 1.0 25
    sleep 1
    fresh_probe
    awk -v w="$(field wall)" 'BEGIN { exit !(w != "none" && w < 0.3) }' && break
    hold_key s 0.5
    hold_key "$side" 1
  done
  read -r kx kz _ <<<"$(knight_at)"
  wall=$(field wall)
  # How far the knight's middle stands outside the house's walls (0 inside them).
  outside=$(awk -v x="$kx" -v z="$kz" -v cx="$hx" -v cz="$hz" 'BEGIN { dx = x - cx; if (dx < 0) dx = -dx; dz = z - cz;
    if (dz < 0) dz = -dz; dx -= 4; dz -= 3; if (dx < 0) dx = 0; if (dz < 0) dz = 0; printf "%.2f", sqrt(dx * dx + dz * dz) }')
  shot wall
  if [ "$wall" != none ] && awk -v w="$wall" -v o="$outside" 'BEGIN { exit !(w < 0.3 && o > 0.2) }'; then
    ok wall "stopped $outside m before the wall of the house at $hx $hz (his body against its posts, $wall m)"
  else
    fail wall "walked at the house at $hx $hz: stands $outside m outside its walls, nearest solid ${wall}"
  fi
  xdotool keydown s && sleep 1.5 && xdotool keyup s
}
