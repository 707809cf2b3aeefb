# shellcheck shell=bash
# ride: his horse (the probe's nearest horse no one else rides; it grazes by the start, and may walk on as he
# comes up), walked up to until the Mount prompt shows; E mounts it, and he rides it (W, steered with A and D)
# north up the lane the start's houses leave clear at x = 20 and east along their backs (z = 99; west again when
# something holds him short), at least 20 m of way, and E dismounts (also when he rode less, so that the steps
# after find him on foot).
mount_at() { field mounted | awk '{ print $2, $3, $4 }'; }
# steer_to X Z: turns the ridden horse to face (X, Z) with A (to the left) and D, from the heading the probe says.
steer_to() {
  local x=$1 z=$2 diff key
  for _ in $(seq 20); do
    fresh_probe
    diff=$(facing_diff "$x" "$z" "$(mount_at)")
    awk -v d="$diff" 'BEGIN { exit !(d < 0.08 && d > -0.08) }' && return 0
    if above "$diff" 0; then key=a; else key=d; fi
    # Short holds, shorter as the turn left shrinks: the horse keeps turning a little after the key is up.
    xdotool keydown --clearmodifiers "$key"
    sleep "$(awk -v d="$diff" 'BEGIN { if (d < 0) d = -d; s = d * 0.3; if (s < 0.1) s = 0.1; if (s > 0.8) s = 0.8; print s }')"
    xdotool keyup "$key"
    settle
  done
}
# ride_to X Z NEAR [SECONDS]: rides at (X, Z) until within NEAR m, the horse held, the time out or ride_path (the
# way ridden, which it adds to) reaching ride_enough.
ride_to() {
  local x=$1 z=$2 near=$3 most=${4:-40} last here still=0
  started
  steer_to "$x" "$z"
  last=$(mount_at)
  xdotool keydown --clearmodifiers w
  while :; do
    fresh_probe || break
    [ "$(field mounted)" = none ] && break
    here=$(mount_at)
    ride_path=$(awk -v p="$here" -v q="$last" -v r="$ride_path" 'BEGIN { split(p, a, " "); split(q, b, " ");
      printf "%.2f", r + sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) }')
    if awk -v p="$here" -v q="$last" 'BEGIN { split(p, a, " "); split(q, b, " "); exit !(sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) < 0.05) }'; then
      still=$((still + 1))
    else
      still=0
    fi
    last=$here
    [ "$still" -ge 3 ] && break
    awk -v p="$here" -v x="$x" -v z="$z" -v n="$near" 'BEGIN { split(p, a, " "); exit !(sqrt((x - a[1])^2 + (z - a[2])^2) <= n) }' && break
    [ -n "${ride_enough:-}" ] && ! above "$ride_enough" "$ride_path" && break
    past "$most" && break
  done
  xdotool keyup w
  settle
}
step_ride() {
  local horse hx hz id from
  # The gold step left him in a house, the guard who knows him at its door: he is stood at the start (a start
  # spot), where his horse waits.
  sheathe
  fresh_probe
  [ "$(field indoors)" = none ] || put_at 20 88 0
  leave_house || true
  fresh_probe
  horse=$(field horse)
  if [ -z "$horse" ] || [ "$horse" = none ]; then
    fail ride "no horse within 80 m of the knight at $(knight_at)"
    return
  fi
  for _ in 1 2 3 4 5 6; do
    read -r hx hz _ id <<<"$(field horse)"
    [ "$hx" = none ] && break
    stop_at_prompt='Mount' go_to "$hx" "$hz" 1.2 45
    # A grazing horse walks on while he comes up to it: short of its prompt, he faces where it stands now.
    if [[ "$(field prompt)" != Mount* ]]; then
      read -r hx hz _ <<<"$(field horse)"
      [ "$hx" != none ] && turn_to "$hx" "$hz"
    fi
    press_at Mount && wait_field_not mounted none 8 && break
  done
  if [ "$(field mounted)" = none ]; then
    fail ride "no Mount at the horse at $(field horse) (the knight at $(knight_at), prompt $(field prompt))"
    return
  fi
  read -r id _ <<<"$(field mounted)"
  from=$(mount_at | cut -d' ' -f1-2)
  ride_path=0
  ride_to 20 99 1.5 40
  # East along the houses' backs; held short of 20 m (a tree, a sheep), west, and so on.
  for leg in "40 99" "4 99" "20 99" "40 99"; do
    above 20 "$ride_path" || break
    # shellcheck disable=SC2086
    ride_enough=20 ride_to $leg 1.5 60
  done
  shot_behind ride
  if ! above "$ride_path" 19.99; then
    fail ride "mounted the horse $id at $from with E, but rode only $ride_path m (held at $(mount_at | cut -d' ' -f1-2))"
    # Down again, so that the steps after this one find him on foot.
    press_at Dismount && wait_field mounted none 8
    return
  fi
  if press_at Dismount && wait_field mounted none 8; then
    ok ride "E at Mount put him on the horse $id at $from; W, A and D rode it $ride_path m to $(field horse | cut -d' ' -f1-2); E at Dismount set him down at $(knight_at | cut -d' ' -f1-2)"
  else
    fail ride "rode the horse $id $ride_path m, but E at \"$(field prompt)\" did not dismount him (mounted $(field mounted))"
  fi
}

