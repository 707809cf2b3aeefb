# shellcheck shell=bash
# host: the play screen's world list holds his worlds in the order made; Daybreak, the second, is hosted (the
# merchant keeps his stall by day), with Play below the list (one row of 32 pixels for each world).
step_host() {
  local worlds
  code=""
  if [ "$signed" = 1 ] && page 'Main: Ombrevel | Play' && click 480 275 && screen Play; then
    worlds=$(json "len([w for a in d['accounts'] for k in a['knights'] if k['name'] == 'Kay' for w in a['worlds']])")
    click 97 329 && click 74 $((339 + 32 * (${worlds:-2} - 1)))
    if wait_log 'opening the world on the game host' 300 && wait_log 'screen: Play None' 1800; then
      for _ in $(seq 60); do
        fresh_probe
        code=$(field online)
        [ -n "$code" ] && [ "$code" != none ] && break
      done
    fi
  fi
  if [ -n "$code" ] && [ "$code" != none ]; then
    ok host "Daybreak opened on the game host, its code $code (day phase $(field day))"
  else
    fail host "no online game: $(grep -E 'online:|opening|screen: ' "$log" | tail -n 2 | tr '\n' ' ')"
  fi
  shot host
  # Online the pause page holds the party too: a click to go back goes beside it.
  back_x=120
}
