# shellcheck shell=bash
# host: the play screen's world list holds his worlds in the order made; Daybreak, the second, is hosted (the
# merchant keeps his stall by day), with Play below the list (one row of 32 pixels for each world). The picture
# waits for the world drawn: the Waves game before it left its own "screen: Play None" and "mark: in game" in
# this game's log, so the step waits for a new mark (the frame sync's, once the loading screen is down in play),
# then for three probe lines of play (the pause page may stand over it) with the game's code, by when the
# caption "Loading…" has faded too.
step_host() {
  local worlds entered shown=0
  code=""
  entered=$(count_log 'mark: in game')
  if [ "$signed" = 1 ] && page 'Main: Ombrevel | Play' && click 480 275 && screen Play; then
    worlds=$(json "len([w for a in d['accounts'] for k in a['knights'] if k['name'] == 'Kay' for w in a['worlds']])")
    click 97 329 && click 74 $((339 + 32 * (${worlds:-2} - 1)))
    if wait_log 'opening the world on the game host' 300 && wait_new 'mark: in game' "$entered" 1800; then
      for _ in $(seq 60); do
        fresh_probe
        code=$(field online)
        if [ -n "$code" ] && [ "$code" != none ] && probe | grep -qF 'screen: Play '; then
          shown=$((shown + 1))
          [ "$shown" -ge 3 ] && break
        fi
      done
    fi
  fi
  if [ "$shown" -ge 3 ]; then
    ok host "Daybreak opened on the game host, its code $code (day phase $(field day))"
  else
    fail host "no online game in view: $(grep -E 'online:|opening|screen: |mark: in game' "$log" | tail -n 2 | tr '\n' ' ')"
  fi
  shot host
  # Online the pause page holds the party too: a click to go back goes beside it.
  back_x=120
}
