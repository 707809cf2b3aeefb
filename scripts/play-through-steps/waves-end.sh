# shellcheck shell=bash
# waves-end: the knight fights the first wave's foes until wave 1 is cleared; the second wave has the better of
# him, and the run ends on its card ("Game over": Wave reached, Foes killed, Time, Main menu), whose foes killed
# must be the kills the probe counted him (and the run) by then.
step_waves_end() {
  local kills card line card_kills probe_kills run_kills
  [ "${waves_open:-0}" = 1 ] || return 0
  kills=""
  if fight_foes wave_one_cleared 240; then
    kills=$(field kills)
  fi
  # The second wave has the better of him: the run ends (after a defeat: End the game) on its card.
  card=0
  for _ in $(seq 300); do
    grep -qF 'run end: ' "$log" && card=1 && break
    sleep 0.5
  done
  sleep 1
  shot waves-end
  line=$(grep -F 'run end: ' "$log" | tail -n 1 | sed 's/.*run end: //')
  # The card's figures are the knight's: its foes killed are those the probe counted him slay, and the run's.
  card_kills=$(echo "$line" | sed -n 's/.*Foes killed \([0-9]*\).*/\1/p')
  probe_kills=$(field kills)
  run_kills=$(play_field run | awk '{ print $3 }')
  if [ -n "$kills" ] && [ "$card" = 1 ] && { [ "$card_kills" != "$probe_kills" ] || [ "$card_kills" != "$run_kills" ]; }; then
    fail waves-end "wave 1 cleared ($kills foes slain by then), but the card's \"Foes killed ${card_kills:-?}\" is not the knight's: the probe counted him $probe_kills kills, the run ${run_kills:-?} (the card: $line)"
  elif [ -n "$kills" ] && [ "$card" = 1 ]; then
    ok waves-end "wave 1 cleared ($kills foes slain by then); the run ended on its card: $line ($(last_screen | sed 's/.*menu screen: //')); its $card_kills foes killed are the knight's $probe_kills that the probe counted"
  else
    fail waves-end "wave 1 ${kills:+cleared}${kills:-not cleared} (waves $(play_field waves), life $(field life)); the card: ${line:-none}"
  fi
}
