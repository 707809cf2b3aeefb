# shellcheck shell=bash
# wake: E confirms the fallen screen (its key), he wakes at the place it named (alive again, within 10 m of the
# wake point it named), walks back to his sack where he fell (the probe's sack; up the town's lane at x = 20
# first when it lies beyond the town) until its prompt shows, and takes it up with E: the sack gone, his gold and
# pack back.
# foot_of_sack X Z: comes up in short steps to within a metre of a sack at (X, Z) that lies by the foot of the
# Grey Cliff's slope, where a walk at it would meet the slope, slide along its foot past the sack and back,
# and never come to it: from the west first, from 3 m out, and where something there holds him short of it,
# from the south-west, the north-west, the south and the north by turns; 0 once its prompt shows.
foot_of_sack() {
  local x=$1 z=$2 side dx dz
  for side in "-1 0" "-0.7 -0.7" "-0.7 0.7" "0 -1" "0 1"; do
    read -r dx dz <<<"$side"
    go_to "$(awk -v x="$x" -v d="$dx" 'BEGIN { print x + 4 * d }')" "$(awk -v z="$z" -v d="$dz" 'BEGIN { print z + 4 * d }')" 1.0 60
    inch_to "$(awk -v x="$x" -v d="$dx" 'BEGIN { print x + d }')" "$(awk -v z="$z" -v d="$dz" 'BEGIN { print z + d }')" 0.4
    fresh_probe
    [[ "$(field prompt)" =~ ^(TakeUpSack|OpenSack) ]] && return 0
  done
  return 1
}
# jump_for_sack X Z: for a sack a little up the slope, above a hand's reach from its foot (1.5 m): he jumps
# where he stands at the foot, facing it, and presses E all through the jump (a jump is some 0.6 s of play, a
# few seconds of the clock on a slow machine; nothing else by the foot answers E); three jumps at most; 0 once
# the sack is gone.
jump_for_sack() {
  local jump
  for jump in 1 2 3; do
    turn_to "$1" "$2"
    xdotool key --clearmodifiers --window "$window" space
    for _ in $(seq 30); do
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
  # By the cliff's foot he comes up to it from the west in short steps; elsewhere he walks at it.
  if above "$sx" 72; then
    foot_of_sack "$sx" "$sz"
  else
    stop_at_prompt='TakeUpSack|OpenSack' go_to "$sx" "$sz" 1.0 300
  fi
  local jumps="" y0
  y0=$(height)
  if press_at 'TakeUpSack|OpenSack' && wait_field sack none 10 || { above "$sx" 72 && jump_for_sack "$sx" "$sz"; }; then
    shot wake
    # What he left at the fall comes back whole: the sack's coins into his gold, its things into his pack.
    local gold1 pack1 want_gold want_things
    fresh_probe
    gold1=$(field gold)
    pack1=$(field pack)
    want_gold=$((gold0 + coins))
    want_things=$(($(echo "$pack0" | cut -d' ' -f2) + things))
    if [ "$gold1" = "$want_gold" ] && [ "$(echo "$pack1" | cut -d' ' -f2)" = "$want_things" ]; then
      ok wake "woke at $woke, the place named ${fallen_wakes:-?}; walked back to his sack at $sx $sz ($coins gold, $things things, as he left them at the fall)${jumps:+ (it lay up the slope from the foot, where he stood at $y0 m: he jumped for it, $jumps jumps)} and took it up with E: gold $gold0 -> $gold1, pack (places, things) $pack0 -> $pack1"
    else
      fail wake "took up his sack at $sx $sz ($coins gold, $things things), but gold $gold0 -> $gold1 and pack $pack0 -> $pack1, not $want_gold gold and $want_things things"
    fi
  else
    shot wake
    fail wake "woke at $woke (named ${fallen_wakes:-?}); at his sack at $sx $sz the prompt is \"$(field prompt)\" and it was not taken up (the knight at $(knight_at))"
  fi
}

