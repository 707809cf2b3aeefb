# shellcheck shell=bash
# wake: E confirms the fallen screen (its key), he wakes at the place it named (alive again, within 10 m of the
# wake point it named), walks back to his sack where he fell (the probe's sack; up the town's lane at x = 20
# first when it lies beyond the town) until its prompt shows, and takes it up with E: the sack gone, his gold and
# pack back. The drop off the Grey Cliff leaves him on the slope under its edge, 2 to 3 m above its foot: his
# sack lies there above the reach of a hand at the foot (1.5 m), and the slope is too steep to walk or climb.
# From the foot beside it he jumps, and E at the top of the jump takes it up, as a player would.
# foot_of_sack X Z: comes up in short steps to the foot of the slope due west of a sack at (X, Z), a metre short
# of it across: a walk at a sack on the slope slides along the foot, past it, and back.
foot_of_sack() {
  go_to "$(awk -v x="$1" 'BEGIN { print x - 4 }')" "$2" 1.0 60
  inch_to "$(awk -v x="$1" 'BEGIN { print x - 1.0 }')" "$2" 0.4
}
# jump_for_sack X Z: at the foot under a sack at (X, Z), faces it, jumps and presses E all through the jump (a
# jump lasts a second of play, which on a slow machine is some seconds of the clock, and nothing else near
# the foot answers E); five jumps at most, each from the foot again; 0 once the sack is gone.
jump_for_sack() {
  local x=$1 z=$2 jump
  for jump in 1 2 3 4 5; do
    foot_of_sack "$x" "$z"
    turn_to "$x" "$z"
    xdotool key --clearmodifiers --window "$window" space
    for _ in $(seq 40); do
      xdotool key --clearmodifiers --window "$window" e
      sleep 0.1
    done
    settle
    fresh_probe || continue
    [ "$(field sack)" = none ] && jumps=$jump && return 0
  done
  return 1
}
step_wake() {
  local sack sx sz coins things gold0 pack0 kx kz
  fresh_probe
  if [ "$(field life)" != fallenAway ]; then
    fail wake "he has not fallen (life $(field life)): nothing to wake from"
    return
  fi
  keys e
  # Giving up chooses the wake point, which the fallen screen names with it until he wakes there.
  for _ in $(seq 60); do
    fresh_probe || break
    [[ "$(field wakes)" == *" at "* ]] && fallen_wakes=$(field wakes)
    [ "$(field life)" = alive ] && break
  done
  if [ "$(field life)" != alive ]; then
    fail wake "E on the fallen screen did not wake him (life $(field life))"
    return
  fi
  fresh_probe
  local woke off
  woke=$(knight_at | cut -d' ' -f1-2)
  # The wake point the fall chose, as the fallen screen named it ("<place> at X Z").
  off=$(echo "${fallen_wakes:-}" | sed -n 's/.* at \([-0-9.]*\) \([-0-9.]*\)$/\1 \2/p')
  if [ -n "$off" ]; then
    off=$(distance_to $off)
    if above "$off" 10; then
      shot wake
      fail wake "woke at $woke, $off m from the wake point the fallen screen named ($fallen_wakes)"
      return
    fi
  fi
  sack=$(field sack)
  if [ -z "$sack" ] || [ "$sack" = none ]; then
    shot wake
    fail wake "woke at $woke (named ${fallen_wakes:-?}), but no sack lies where he fell"
    return
  fi
  read -r sx sz coins things <<<"$sack"
  gold0=$(field gold)
  pack0=$(field pack)
  # From the town the way to the wood goes up the lane its houses leave clear at x = 20 (the rows of houses
  # stand across a straight walk), then at the sack. A sack further east than the next block of houses (the
  # foot of the Grey Cliff) is walked to along the near side of the first row's houses to the next block, then
  # along the lane between that block's two rows (19 m into the row's 64 m), whose houses a straight walk
  # would meet side on.
  if above "$(distance_to "$sx" "$sz")" 30; then
    read -r kx kz _ <<<"$(knight_at)"
    go_to 20 "$kz" 2 60
    go_to 20 "$(awk -v z="$sz" 'BEGIN { print z - 10 }')" 2 200
    if above "$sx" 72; then
      local lane
      lane=$(awk -v z="$sz" 'BEGIN { r = z / 64; r = r < 0 && r != int(r) ? int(r) - 1 : int(r); print r * 64 + 19 }')
      go_to 64 "$(awk -v z="$sz" 'BEGIN { print z - 10 }')" 2 120
      go_to 68 "$lane" 1.5 60
      go_to "$(awk -v x="$sx" 'BEGIN { print x - 12 }')" "$lane" 2 300
    fi
  fi
  # At the cliff's foot he comes up to it from the west in short steps; elsewhere he walks at it.
  if above "$sx" 72; then
    foot_of_sack "$sx" "$sz"
  else
    stop_at_prompt='TakeUpSack|OpenSack' go_to "$sx" "$sz" 1.0 300
  fi
  local climbs="" jumps="" taken="" y0
  if ! [[ "$(field prompt)" =~ ^(TakeUpSack|OpenSack) ]]; then
    # Still short of it: above him on the slope under the Grey Cliff's edge, which falls away to the west. He
    # stands at the foot due west of the sack, within a hand's reach of it across, and jumps for it.
    y0=$(height)
    if jump_for_sack "$sx" "$sz"; then
      taken=1
      climbs="from the foot of the slope it lay on, at $y0 m, he jumped for it: $jumps jumps"
    fi
  fi
  if [ -n "$taken" ] || { press_at 'TakeUpSack|OpenSack' && wait_field sack none 10; }; then
    shot wake
    # What he left at the fall comes back whole: the sack's coins into his gold, its things into his pack.
    local gold1 pack1 want_gold want_things
    fresh_probe
    gold1=$(field gold)
    pack1=$(field pack)
    want_gold=$((gold0 + coins))
    want_things=$(($(echo "$pack0" | cut -d' ' -f2) + things))
    if [ "$gold1" = "$want_gold" ] && [ "$(echo "$pack1" | cut -d' ' -f2)" = "$want_things" ]; then
      ok wake "woke at $woke, the place named ${fallen_wakes:-?}; walked back to his sack at $sx $sz ($coins gold, $things things, as he left them at the fall) ${climbs:+ (${climbs})} and took it up with E: gold $gold0 -> $gold1, pack (places, things) $pack0 -> $pack1"
    else
      fail wake "took up his sack at $sx $sz ($coins gold, $things things), but gold $gold0 -> $gold1 and pack $pack0 -> $pack1, not $want_gold gold and $want_things things"
    fi
  else
    shot wake
    fail wake "woke at $woke (named ${fallen_wakes:-?}); at his sack at $sx $sz the prompt is \"$(field prompt)\" and it was not taken up (the knight at $(knight_at))"
  fi
}

