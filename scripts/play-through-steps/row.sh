# shellcheck shell=bash
# row: the pond's rowboat (the probe's boat, moored at the west shore of the pond east of the market, at 50 -10):
# the knight stands on the shore before it (a start spot), sword away; E at its prompt boards it; W rows it out
# into the pond 5.5 m, and S rows it back to its landing (within a metre of where it lay), 10 m of way in all: the
# pond is some 9 m across, and a boat in its middle has no shore to set him on. At the landing the GoAshore prompt
# shows, and E sets him ashore there.
boat_at() { field aboard | awk '{ print $3, $4 }'; }
# row KEY [SECONDS]: rows with KEY held until the boat is held, the time out, row_path (the way rowed, which it
# adds to) reaching row_enough, the boat within a metre of row_to ("X Z"), or the prompt matching stop_at_prompt.
row() {
  local key=$1 most=${2:-40} last here still=0
  started
  last=$(boat_at)
  xdotool keydown --clearmodifiers "$key"
  while :; do
    fresh_probe || break
    [ "$(field aboard)" = none ] && break
    here=$(boat_at)
    row_path=$(awk -v p="$here" -v q="$last" -v r="$row_path" 'BEGIN { split(p, a, " "); split(q, b, " ");
      printf "%.2f", r + sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) }')
    if awk -v p="$here" -v q="$last" 'BEGIN { split(p, a, " "); split(q, b, " "); exit !(sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) < 0.03) }'; then
      still=$((still + 1))
    else
      still=0
    fi
    last=$here
    [ "$still" -ge 6 ] && break
    [ -n "${row_enough:-}" ] && ! above "$row_enough" "$row_path" && break
    if [ -n "${row_to:-}" ] && awk -v p="$here" -v t="$row_to" 'BEGIN { split(p, a, " "); split(t, b, " ");
      exit !(sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) <= 1.0) }'; then break; fi
    if [ -n "${stop_at_prompt:-}" ] && [[ "$(field prompt)" =~ ^($stop_at_prompt) ]]; then break; fi
    past "$most" && break
  done
  xdotool keyup "$key"
  settle
}
step_row() {
  local boat number from far
  if ! put_at 41.5 -10 -1.5708; then
    fail row "could not stand him on the pond's west shore: $put_refused"
    return
  fi
  boat=$(field boat)
  if [ -z "$boat" ] || [ "$boat" = none ]; then
    fail row "no boat within 60 m of the pond's west shore (the knight at $(knight_at))"
    return
  fi
  read -r number _ <<<"$boat"
  sheathe
  if ! press_at BoardBoat || ! wait_field_not aboard none 8; then
    fail row "at the boat $boat the prompt is \"$(field prompt)\" and E did not seat him (aboard $(field aboard))"
    return
  fi
  from=$(boat_at)
  row_path=0
  row_enough=5.5 row w 60
  far=$(boat_at)
  row_to="$from" row s 90
  shot_behind row
  local off
  off=$(awk -v p="$(boat_at)" -v t="$from" 'BEGIN { split(p, a, " "); split(t, b, " "); printf "%.2f", sqrt((a[1] - b[1])^2 + (a[2] - b[2])^2) }')
  if above 9.5 "$row_path"; then
    fail row "aboard the boat $number at $from, W rowed it out to $far and S back to $(boat_at): only $row_path m of way"
    return
  fi
  if above "$off" 1.5; then
    fail row "rowed the boat $number $row_path m (out to $far), but S did not bring it back to its landing at $from ($off m off, at $(boat_at))"
    return
  fi
  wait_field prompt GoAshore 10
  if press_at GoAshore && wait_field aboard none 8; then
    ok row "E at BoardBoat seated him at the oars of the boat $number at $from; W rowed it out to $far and S back to its landing, $row_path m of way, to $(field boat | cut -d' ' -f2-3) ($off m from where it lay); E at GoAshore set him ashore at $(knight_at | cut -d' ' -f1-2)"
  else
    fail row "rowed the boat $number $row_path m back to its landing ($off m off), but no GoAshore took him ashore (prompt $(field prompt), aboard $(field aboard))"
  fi
}

