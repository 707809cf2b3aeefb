# shellcheck shell=bash
# waves-end: the knight fights the first wave's foes until wave 1 is cleared; the second wave has the better of
# him, and the run ends on its card ("Game over": Wave reached, Foes killed, Time, Main menu), whose foes killed
# must be the kills the probe counted him (and the run) by then. Wave 1's foes may have the better of him first
# (three skeletons round a knight whose frames come slowly): that run ends on its card too, and from its Main
# menu he opens another Waves game the same way, three games at most.
step_waves_end() {
  local kills card line card_kills probe_kills run_kills games cards tries base
  [ "${waves_open:-0}" = 1 ] || return 0
  kills=""
  games=1
  tries=""
  while :; do
    # The cards shown and the kills the probe had counted him (it counts a process's whole play) before this
    # game opened: its foes may have had the better of him already while the waves step turned him to face them.
    cards=${waves_cards:-0}
    base=${waves_kills:-0}
    if fight_foes wave_one_cleared 240; then
      kills=$(($(field kills) - base))
      break
    fi
    [ "$games" -ge 3 ] && break
    # The defeat ends that run on its card; its Main menu, the title's Play and the set-up again.
    wait_new 'run end: ' "$cards" 600 || break
    tries="$tries; game $games: $(grep -F 'run end: ' "$log" | tail -n 1 | sed 's/.*run end: //')"
    sleep 2
    last_screen | grep -qF 'menu screen: RunEnd:' && click 350 345
    waves_why=""
    if ! { page 'Main: Ombrevel | Play' && click 480 275 && open_waves_game && wave_one_came; }; then
      tries="$tries; no Waves game again: ${waves_why:-$(last_screen)}"
      break
    fi
    games=$((games + 1))
  done
  # The second wave has the better of him: the run ends (after a defeat: End the game) on its card.
  card=0
  for _ in $(seq 300); do
    [ "$(count_log 'run end: ')" -gt "$cards" ] && card=1 && break
    sleep 0.5
  done
  sleep 1
  shot waves-end
  line=$(grep -F 'run end: ' "$log" | tail -n 1 | sed 's/.*run end: //')
  # The card's figures are the knight's: its foes killed are those the probe counted him slay, and the run's.
  card_kills=$(echo "$line" | sed -n 's/.*Foes killed \([0-9]*\).*/\1/p')
  probe_kills=$(($(field kills) - base))
  run_kills=$(play_field run | awk '{ print $3 }')
  tries=${tries:+ (in Waves game $games, wave 1 having had the better of him before: ${tries#; })}
  if [ -n "$kills" ] && [ "$card" = 1 ] && { [ "$card_kills" != "$probe_kills" ] || [ "$card_kills" != "$run_kills" ]; }; then
    fail waves-end "wave 1 cleared ($kills foes slain by then)$tries, but the card's \"Foes killed ${card_kills:-?}\" is not the knight's: the probe counted him $probe_kills kills, the run ${run_kills:-?} (the card: $line)"
  elif [ -n "$kills" ] && [ "$card" = 1 ]; then
    ok waves-end "wave 1 cleared ($kills foes slain by then)$tries; the run ended on its card: $line ($(last_screen | sed 's/.*menu screen: //')); its $card_kills foes killed are the knight's $probe_kills that the probe counted"
  else
    fail waves-end "wave 1 ${kills:+cleared}${kills:-not cleared} in $games Waves games (waves $(play_field waves), life $(field life))$tries; the card: ${line:-none}"
  fi
}
