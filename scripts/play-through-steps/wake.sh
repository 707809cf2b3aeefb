# shellcheck shell=bash
# wake: E confirms the fallen screen (its key), he wakes at the place it named (alive again, within 10 m of the
# wake point it named), walks back to his sack where he fell (the probe's sack; up the town's lane at x = 20
# first when it lies beyond the town) until its prompt shows, and takes it up with E: the sack gone, his gold and
# pack back. The pack he fell to may still be about the sack: the foes that close on him on the way he meets
# with the sword (fend_off), and where they have the better of him again (nothing left to leave, so the sack
# where he fell stays), he wakes once more and walks back again, three tries at most.
# foot_of_sack X Z: comes up in short steps to within a metre of a sack at (X, Z) that lies by the foot of the
# Grey Cliff's slope, where a walk at it would meet the slope, slide along its foot past the sack and back,
# and never come to it: from the west first, from 3 m out, and where something there holds him short of it,
# from the south-west, the north-west, the south and the north by turns; 0 once its prompt shows.
foot_of_sack() {
  local x=$1 z=$2 side dx dz
  for side in "-1 0" "-0.7 -0.7" "-0.7 0.7" "0 -1" "0 1"; do
    read -r dx dz <<<"$side"
    wake_walk "$(awk -v x="$x" -v d="$dx" 'BEGIN { print x + 4 * d }')" "$(awk -v z="$z" -v d="$dz" 'BEGIN { print z + 4 * d }')" 1.0 60
    [ "$(field life)" = alive ] || return 1
    inch_to "$(awk -v x="$x" -v d="$dx" 'BEGIN { print x + d }')" "$(awk -v z="$z" -v d="$dz" 'BEGIN { print z + d }')" 0.4
    fresh_probe
    foe_within 8 && fend_off 60 && fresh_probe
    [ "$(field life)" = alive ] || return 1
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
# wake_walk X Z NEAR SECONDS: go_to for the way back, meeting with the sword (fend_off) a foe that comes within
# 8 m of him, and walking on once none stands by; 1 when he falls or the walk ends short.
wake_walk() {
  local rc
  for _ in $(seq 12); do
    stop_at_foe=8 go_to "$@"
    rc=$?
    [ "$rc" = 2 ] || return "$rc"
    fend_off 60
    [ "$(field life)" = alive ] || return 1
  done
  return 1
}
# wake_up: E on the fallen screen, and the wait for him to be up; the wake point the screen names meanwhile is
# kept in fallen_wakes. 1 when he is not up.
wake_up() {
  keys e
  # Giving up chooses the wake point, which the fallen screen names with it until he wakes there.
  for _ in $(seq 60); do
    fresh_probe || break
    [[ "$(field wakes)" == *" at "* ]] && fallen_wakes=$(field wakes)
    [ "$(field life)" = alive ] && break
  done
  [ "$(field life)" = alive ]
}
# back_to_sack X Z: from where he woke to his sack at (X, Z), and E at its prompt; 0 once the sack is gone.
back_to_sack() {
  local sx=$1 sz=$2 kx kz lane y0
  # From the town the way to the wood goes up the lane its houses leave clear at x = 20 (the rows of houses
  # stand across a straight walk), then at the sack. A sack further east than the next block of houses (the
  # foot of the Grey Cliff) is walked to along the near side of the first row's houses to the next block, then
  # along the lane between that block's two rows (19 m into the row's 64 m), whose houses a straight walk
  # would meet side on.
  if above "$(distance_to "$sx" "$sz")" 30; then
    read -r kx kz _ <<<"$(knight_at)"
    wake_walk 20 "$kz" 2 60
    wake_walk 20 "$(awk -v z="$sz" 'BEGIN { print z - 10 }')" 2 200
    if above "$sx" 72; then
      lane=$(awk -v z="$sz" 'BEGIN { r = z / 64; r = r < 0 && r != int(r) ? int(r) - 1 : int(r); print r * 64 + 19 }')
      wake_walk 64 "$(awk -v z="$sz" 'BEGIN { print z - 10 }')" 2 120
      wake_walk 68 "$lane" 1.5 60
      wake_walk "$(awk -v x="$sx" 'BEGIN { print x - 12 }')" "$lane" 2 300
    fi
  fi
  [ "$(field life)" = alive ] || return 1
  # By the cliff's foot he comes up to it from the west in short steps; elsewhere he walks at it.
  if above "$sx" 72; then
    foot_of_sack "$sx" "$sz"
  else
    stop_at_prompt='TakeUpSack|OpenSack' wake_walk "$sx" "$sz" 1.0 300
  fi
  [ "$(field life)" = alive ] || return 1
  y0=$(height)
  if press_at 'TakeUpSack|OpenSack' && wait_field sack none 10; then
    return 0
  fi
  if above "$sx" 72 && [ "$(field life)" = alive ] && jump_for_sack "$sx" "$sz"; then
    jumped_from=$y0
    return 0
  fi
  return 1
}
step_wake() {
  local sack sx sz coins things gold0 pack0 try falls=0 taken=0 jumps="" jumped_from=""
  fended=0
  fresh_probe
  if [ "$(field life)" != fallenAway ]; then
    fail wake "he has not fallen (life $(field life)): nothing to wake from"
    return
  fi
  if ! wake_up; then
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
  for try in 1 2 3; do
    if [ "$try" != 1 ]; then
      # Only a fall on the way is tried again.
      [ "$(field life)" = alive ] && break
      falls=$((falls + 1))
      wake_up || break
      fresh_probe
    fi
    back_to_sack "$sx" "$sz" && taken=1 && break
    fresh_probe
  done
  local met=""
  [ "$fended" -gt 0 ] && met=" (on the way he felled $fended of the foes that closed on him)"
  case "$falls" in
    0) ;;
    1) met="$met (the foes about the sack had the better of him once more: he woke at ${fallen_wakes:-?} again and walked back)" ;;
    *) met="$met (the foes about the sack had the better of him $falls times more: each time he woke at ${fallen_wakes:-?} and walked back)" ;;
  esac
  if [ "$taken" = 1 ]; then
    shot wake
    # What he left at the fall comes back whole: the sack's coins into his gold, its things into his pack.
    local gold1 pack1 want_gold want_things
    fresh_probe
    gold1=$(field gold)
    pack1=$(field pack)
    want_gold=$((gold0 + coins))
    want_things=$(($(echo "$pack0" | cut -d' ' -f2) + things))
    if [ "$gold1" = "$want_gold" ] && [ "$(echo "$pack1" | cut -d' ' -f2)" = "$want_things" ]; then
      ok wake "woke at $woke, the place named ${fallen_wakes:-?}; walked back to his sack at $sx $sz ($coins gold, $things things, as he left them at the fall)${met}${jumps:+ (it lay up the slope from the foot, where he stood at $jumped_from m: he jumped for it, $jumps jumps)} and took it up with E: gold $gold0 -> $gold1, pack (places, things) $pack0 -> $pack1"
    else
      fail wake "took up his sack at $sx $sz ($coins gold, $things things)${met}, but gold $gold0 -> $gold1 and pack $pack0 -> $pack1, not $want_gold gold and $want_things things"
    fi
  elif [ "$(field life)" != alive ]; then
    shot wake
    fail wake "woke at $woke (named ${fallen_wakes:-?}); walking back to his sack at $sx $sz he fell again${met} and lies $(field life) at $(knight_at | cut -d' ' -f1-2), $try tries"
  else
    shot wake
    fail wake "woke at $woke (named ${fallen_wakes:-?})${met}; at his sack at $sx $sz the prompt is \"$(field prompt)\" and it was not taken up (the knight at $(knight_at))"
  fi
}
