# shellcheck shell=bash
# gold: a household chest in a house of the first street, taken from while its household is out at work. The day
# world stands at noon, when every house of the first street has some of its folk at home (the probe's chest
# counts those in its house), and no player sets the time of day: so the steps from here play in a third world,
# Dawnmoor, made from the pause page's Main menu like the day world but "Day and night" with the short days ("12
# min", half a minute of play a game hour) and "Easy": a world whose days move opens at dawn (day phase 0,
# 6.29 o'clock), its folk at home. The knight stands before the smith's and the priest's house at the west end of
# the row (the sample town's building 4, its door at -50.5 72: a start spot) and waits, as a player may, while
# the morning goes on, until its household is out at work (the chest's house empty: at most eight game hours);
# then he goes in by its door and is stood at its chest (the probe's nearest household container); E searches
# it and shows what it holds, E again within 8 s takes it, and its coins are counted into his gold. Nobody at
# home sees it: the law files a report of the theft, due later (the probe's law: its reports).
gold_x=-50.5
gold_front=72
# dawn_world: the third world, Dawnmoor, opened from the pause page of the world in play; 1 when it is not in play.
dawn_world() {
  close_panels
  back_to_game
  keys Escape && wait_log_last 'screen: Play' 'Some(Pause)' 300 && click 480 323
  screen Main && keys Return && screen Play && click 177 371 && screen NewWorld || return 1
  make_world Dawnmoor 520 612 553
  dawn_rules="$(world_rules Dawnmoor), day length: $(world_rules Dawnmoor dayLength), difficulty: $(world_rules Dawnmoor preset)"
  # The third of his worlds, under the other two; Play below the list.
  screen Play && click 97 361 && click 74 403 && in_play
}
step_gold() {
  local chest kind cx cz code gold0 gold1 seen ux uz bx bz dawn home waited=0 start
  if ! dawn_world; then
    fail gold "no third world of \"Day and night\" opened from the pause page: $(last_screen)"
    return
  fi
  dawn=$(field day)
  if ! put_at "$gold_x" "$(awk -v z="$gold_front" 'BEGIN { print z - 2 }')" 3.1416; then
    fail gold "could not stand him before the house at $gold_x $gold_front: $put_refused"
    return
  fi
  # Waits before the house while the day moves, reading who is at home, until nobody is (eight game hours of
  # the short days are four minutes of play); then goes in by the door and, stood at the chest (the probe's
  # nearest household container, known from the street), searches it at once. Its folk come and go through the
  # day, one of them back within a game hour or two of the rest going out, so a thief who finds one back in the
  # house when he stands at the chest, or after he searched it (the probe's chest: its household at home),
  # goes out again and waits for the next going out, up to three times.
  local attempt entered="" ox oz taken=0
  start=$(game_tick)
  for attempt in 1 2 3; do
    while :; do
      fresh_probe || break
      chest=$(field chest)
      [[ "$chest" == *" home 0" ]] && break
      [ $(($(game_tick) - start)) -ge 7200 ] && break
    done
    waited=$(awk -v a="$start" -v b="$(game_tick)" 'BEGIN { printf "%.0f", (b - a) / 30 }')
    if [[ "$chest" != *" home 0" ]]; then
      fail gold "in Dawnmoor (time of day: ${dawn_rules:-?}), opened at day phase $dawn, he waited ${waited} s of play before the house at $gold_x $gold_front to day $(field day), and its folk never went out${entered:+ while he was out of the house} (the probe's chest: ${chest:-none}${entered:+; $entered})"
      return
    fi
    read -r kind cx cz code _ <<<"$chest"
    gold_how="in Dawnmoor (time of day: $dawn_rules), which opened at day phase $dawn ($(awk -v d="$dawn" 'BEGIN { h = (d - 0.73) * 24 + 24; if (h >= 24) h -= 24; printf "%d.%02d", int(h), (h - int(h)) * 60 }') o'clock), he waited ${waited} s of play before the house at $gold_x $gold_front until day $(field day), when its household had gone out"
    if ! go_in_at "$gold_x" "$gold_front"; then
      fail gold "into the house at $gold_x $gold_front: $go_in_failed"
      return
    fi
    # 0.9 m from the chest on the door's side, facing it (a start spot: on a slow machine the walk across the
    # room and the turn take longer than some of the household stays out).
    read -r ux uz <<<"$(awk -v x="$cx" -v z="$cz" -v dx="$gold_x" -v dz="$gold_front" 'BEGIN { d = sqrt((dx - x)^2 + (dz - z)^2);
      if (d < 0.01) d = 0.01; printf "%.4f %.4f", (dx - x) / d, (dz - z) / d }')"
    read -r ox oz <<<"$(along "$cx" "$cz" "$ux" "$uz" 0.9)"
    put_at "$ox" "$oz" "$(awk -v x="$ux" -v z="$uz" 'BEGIN { printf "%.3f", atan2(x, z) }')" || true
    # The search, and the taking only while the house is still empty: one back between the two E presses
    # would see it, so he leaves the chest as it is and goes out again.
    if [[ "$(field chest)" == *" home 0" ]]; then
      gold0=$(field gold)
      if ! press_fixture LookIn; then
        fail gold "at the $kind at $cx $cz (building $code) the prompt is \"$(field prompt)\", not LookIn (the knight at $(knight_at))"
        return
      fi
      fresh_probe
      seen=$(field feed)
      if [[ "$(field chest)" == *" home 0" ]]; then
        keys e
        taken=1
        break
      fi
    fi
    entered="${entered:+$entered; }in at day $(field day), $(field chest | awk '{ print $NF }') of the household at home${seen:+ once he had searched the chest}"
    seen=""
    [ "$attempt" = 3 ] && break
    leave_house
    put_at "$gold_x" "$(awk -v z="$gold_front" 'BEGIN { print z - 2 }')" 3.1416 || true
  done
  if [ "$taken" != 1 ]; then
    fail gold "in the house at $gold_x $gold_front, three times some of its household was home again before he could take from its chest ($entered)"
    return
  fi
  gold_how="$gold_how${entered:+ (before, he had gone in and found some of them back: $entered)}"
  gold1=$gold0
  for _ in $(seq 15); do
    fresh_probe
    gold1=$(field gold)
    above "$gold1" "$gold0" && break
  done
  # The picture: 2 m back from the chest towards the door, looking down at it (at the chest he faced the wall
  # above it). He is stood there, facing it: the short steps that would bring him back are a frame's walk each
  # on a slow machine, and he stands on the chest's spot, which does not stop a body.
  read -r ux uz <<<"$(awk -v x="$cx" -v z="$cz" -v dx="$gold_x" -v dz="$gold_front" 'BEGIN { d = sqrt((dx - x)^2 + (dz - z)^2);
    if (d < 0.01) d = 0.01; printf "%.4f %.4f", (dx - x) / d, (dz - z) / d }')"
  read -r bx bz <<<"$(along "$cx" "$cz" "$ux" "$uz" 2.0)"
  put_at "$bx" "$bz" "$(awk -v x="$ux" -v z="$uz" 'BEGIN { printf "%.3f", atan2(x, z) }')" || true
  look_at "$cx" "$cz" 160
  shot gold
  look_at "$cx" "$cz" -160
  if above "$gold1" "$gold0" && [[ "$(field law)" == "reports 0 "* ]]; then
    fail gold "E twice at the $kind at $cx $cz (building $code) took its coins (gold $gold0 -> $gold1), but somebody saw it: no report waits with the law ($(field law))"
  elif above "$gold1" "$gold0"; then
    ok gold "$gold_how, and went in by the door of building $code; its $kind at $cx $cz searched with E (\"$seen\") and emptied with E again: gold $gold0 -> $gold1, pack $(field pack); the law: $(field law)"
  else
    fail gold "E twice at the $kind at $cx $cz (building $code) left his gold at $gold0 (feed \"$(field feed)\")"
  fi
}

