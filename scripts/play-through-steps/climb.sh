# shellcheck shell=bash
# climb: the back wall of the house west of the start (the sample houses' walls are rows of posts up to the
# eaves): the knight stands at its foot facing it, Space at the wall starts a wall climb, W in short holds climbs
# him up it, and C lets go once he has risen 1 m above his feet (short of its top, where the climb would go on
# over the eaves), or the climb ends by itself.
step_climb() {
  local y0 y1 top move rise
  if ! put_at 12 94.8 0; then
    fail climb "could not stand him behind the house at 12 91: $put_refused"
    return
  fi
  stop_at_solid=1 walk_to 12 93 0.2 6
  y0=$(height)
  keys space
  if ! wait_field climbing WallClimb 6; then
    fail climb "Space at the house wall (nearest solid $(field wall) m) started no wall climb (climbing $(field climbing), at $(field at))"
    return
  fi
  y1=$(height)
  top=$y1
  move=WallClimb
  # W held, read line by line until he is 1.05 m up, the climb turns into another move or 20 s of play pass:
  # short presses can fall between a loaded machine's slow frames and count for nothing.
  started
  xdotool keydown --clearmodifiers w
  while :; do
    fresh_probe || break
    move=$(field climbing | cut -d' ' -f1)
    above "$(height)" "$top" && top=$(height)
    [ "$move" != WallClimb ] && break
    above "$top" "$(awk -v y="$y0" 'BEGIN { print y + 1.05 }')" && break
    past 20 && break
  done
  xdotool keyup w
  settle
  shot_behind climb
  rise=$(awk -v t="$top" -v y="$y0" 'BEGIN { printf "%.2f", t - y }')
  # On every ending the climb is earned by the rise on the wall: at least 1 m above his feet.
  if [ "$move" = WallClimb ]; then
    keys c
    hold_key c 0.6
    wait_field climbing none 8
    if ! above "$rise" 0.999; then
      fail climb "on the wall W climbed him only to $top m ($rise m above his feet at $y0 m)"
    elif [ "$(field climbing)" = none ]; then
      ok climb "Space at the back wall of the house at 12 91 started a wall climb at $y1 m; W climbed him to $top m, $rise m above his feet; C let go, and he stands at $(field at | cut -d' ' -f1-3)"
    else
      fail climb "climbed $rise m up the wall, but C did not let go (climbing $(field climbing))"
    fi
  else
    wait_field climbing none 10
    if above "$rise" 0.999; then
      ok climb "Space at the back wall of the house at 12 91 started a wall climb at $y1 m; W climbed him to $top m ($rise m above his feet), where the climb went on as a $move and ended at $(field at | cut -d' ' -f1-3)"
    else
      fail climb "the wall climb from $y1 m turned into a $move after only $rise m of rise (to $top m; he stands at $(field at | cut -d' ' -f1-3))"
    fi
  fi
}

