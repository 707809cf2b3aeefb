# shellcheck shell=bash
# join-fight: the host's knight walks first to within sight of the wolves' ground (some 50 m short of it, out of
# the pack's way, near enough for the foes to be in his world: a camp's foes come within 60 m of a knight); then
# the joiner, his sword drawn, walks at the nearest beast (the probe's foes) and strikes it with left clicks until
# the host's game tells a blow of his (the host's play line's blow: its striker the joiner's knight, by the
# joiner's play line's me); that beast's health must fall from it on the host's screen (the least health the host's
# game showed it in any frame since the blow, as its play line's blow tells it beside the health it showed the frame
# before; else its least health in the host's probe lines since the fight began, or its death by his hand as the
# host's game tells it: its play line's felled), and is told on both.
# A blow of anyone else, or a health that falls on the joiner's screen alone, is no blow of his. The pack may have
# the better of him before one lands: he gets up where he wakes and goes at it again, three times at most, each
# bounded by three minutes of the clock.
# least_health_since LOG LINES ID: the least health foe ID had in the probe lines of LOG past its first LINES
# lines, "-" when none of them lists it.
least_health_since() {
  tail -n +"$(($2 + 1))" "$1" 2>/dev/null | grep -F 'probe: ' | sed 's/.* | foes \([^|]*\) |.*/\1/' | tr ',' '\n' |
    awk -v id="$3" '$2 == id { h = $5 + 0; if (least == "" || h < least) least = h } END { print (least != "" ? least : "-") }'
}
step_join_fight() {
  local kind id fx fz h start landed="" hj0 hj1 hh0 hh1 attempt me blows0 blow by target damage count slain=""
  local host_lines0 joiner_lines0 felled0 felled_by felled_foe landed_count shown_by shown_foe shown_before shown_least
  local shown_count
  local -A first_joiner=() first_host=() kinds=()
  take host
  back_to_game
  sheathe
  go_to 50 128 4 200
  take joiner
  back_to_game
  fresh_probe
  me=$(play_field me)
  blows0=$(blow_count_in "$host_log")
  felled0=$(felled_count_in "$host_log")
  host_lines0=$(wc -l <"$host_log")
  joiner_lines0=$(wc -l <"$log")
  for attempt in 1 2 3; do
    if [ "$attempt" != 1 ]; then
      [ -n "$landed" ] && break
      for _ in $(seq 60); do
        fresh_probe
        case "$(field life)" in
          alive) break ;;
          fallenAway) keys e && wait_field life alive 20 ;;
        esac
      done
    fi
    draw
    go_to 50 150 6 200
    if ! wait_field_not foes none 30; then
      continue
    fi
    start=$(date +%s)
    while [ $(($(date +%s) - start)) -lt 180 ]; do
      # Each beast's health as each screen first showed it, before his blows.
      while read -r kind id fx fz h; do
        [ -n "${id:-}" ] && [ -z "${first_joiner[$id]:-}" ] && first_joiner[$id]=$h
      done < <(field foes | tr ',' '\n' | grep -v '^ *none')
      while read -r kind id fx fz h; do
        [ -n "${id:-}" ] && [ -z "${first_host[$id]:-}" ] && first_host[$id]=$h && kinds[$id]=$kind
      done < <(field_in "$host_log" foes | tr ',' '\n' | grep -v '^ *none')
      # The host's game tells a new blow: his, when its striker is the joiner's knight.
      blow=$(play_field_in "$host_log" blow)
      count=$(blow_count_in "$host_log")
      if [ -n "$count" ] && [ "$count" -gt "${blows0:-0}" ]; then
        read -r by target damage _ <<<"$blow"
        if [ "$by" = "$me" ]; then
          landed=$target
          landed_count=$count
          break
        fi
        blows0=$count
      fi
      [ "$(field life)" != alive ] && break
      # As the knight's own fight: the most hurt beast within reach, else the nearest, faced at once and struck,
      # or stepped towards (a longer walk into the pack has it round him before a blow).
      within_reach || continue
      swing
      swing
      fresh_probe
      fresh_probe_in "$host_log"
    done
  done
  if [ -n "$landed" ]; then
    hj0=${first_joiner[$landed]:--}
    hh0=${first_host[$landed]:--}
    # The blow's fall in health as each screen showed it, read from every probe line the games wrote since the
    # fight began (a wolf below its break-off share runs home and is whole again there within seconds, less than
    # the time between two lines of a slow game): the least health of the beast, or 0 when the blow slew it.
    for _ in $(seq 6); do fresh_probe_in "$host_log"; done
    hh1=$(least_health_since "$host_log" "$host_lines0" "$landed")
    hj1=$(least_health_since "$log" "$joiner_lines0" "$landed")
    # The host's frames between its lines: the health its screen showed the beast the frame before the blow was
    # told, and the least since, while that blow is still the last it told.
    read -r shown_by shown_foe _ shown_before shown_least _ <<<"$(play_field_in "$host_log" blow)"
    shown_count=$(blow_count_in "$host_log")
    if [ "$shown_count" = "$landed_count" ] && [ "$shown_by" = "$me" ] && [ "$shown_foe" = "$landed" ]; then
      [ "${shown_before:--}" != - ] && hh0=$shown_before
      if [ "${shown_least:--}" != - ] && { [ "$hh1" = - ] || above "$hh1" "$shown_least"; }; then
        hh1=$shown_least
      fi
    fi
    # A blow that slew it leaves it in no later line: the host's game tells the kill, its slayer and the foe.
    read -r felled_by felled_foe _ <<<"$(play_field_in "$host_log" felled)"
    if [ "$(felled_count_in "$host_log")" -gt "${felled0:-0}" ] && [ "$felled_by" = "$me" ] &&
      [ "$felled_foe" = "$landed" ]; then
      hh1=0
      slain=" (slain by him, as the host's game tells it)"
    fi
  fi
  shot join-fight
  # The host's window, in play (not under the pause page its lost focus shows).
  take host
  back_to_game
  sleep 1
  shot join-fight-host
  use joiner
  kind=${kinds[${landed:-none}]:-}
  if [ -n "$landed" ] && [ "${hh1:--}" != "-" ] && [ "$hh0" != "-" ] && above "$hh0" "$hh1"; then
    ok join-fight "the host's game told the joiner's blow (his knight $me) at the ${kind:-beast} $landed, $damage of damage; its health $hh0 -> $hh1$slain on the host's screen, $hj0 -> ${hj1:--} on his"
  elif [ -n "$landed" ]; then
    fail join-fight "the host's game told the joiner's blow (his knight $me) at the ${kind:-beast} $landed, $damage of damage, but its health on the host's screen went ${hh0:--} -> ${hh1:--} (on his, $hj0 -> ${hj1:--})"
  else
    fail join-fight "the host's game told no blow of the joiner's knight ${me:-?} (its last blow: $(play_field_in "$host_log" blow); the joiner's life $(field life), health $(field health); the beasts on his screen $(field foes), on the host's $(field_in "$host_log" foes))"
  fi
  # Both back to the town, out of the pack's way: the joiner up again first when they had the better of him.
  for _ in 1 2 3; do
    fresh_probe
    case "$(field life)" in
      alive) break ;;
      fallenAway) keys e && wait_field life alive 20 ;;
      *) sleep 3 ;;
    esac
  done
  take joiner
  back_to_game
  go_to 20 100 8 120
  take host
  back_to_game
  go_to 20 100 8 120
}
