# shellcheck shell=bash
# fight: the foe camp nearest the town (the realm's, the probe's camp): the knight stands 12 m short of it on the
# way from the start, draws, and goes at the foes the probe shows, faced afresh at every line; the left button
# held within the sword's reach is a charged blow. Each blow of his is told as the game tells it (its play line's
# blow: the foe it struck, its health the frame before and the least after, "felled" when it was the blow that
# killed); the kill is the game's (the probe's kills and slain), and the loot markers about where it fell are read
# as they lie.
# foe_kind_of ID: the kind of foe ID as the probe's foes list it, or its slain when it was the last he slew
# ("foe" when neither names it).
foe_kind_of() {
  { field foes | tr ',' '\n'; field slain; } | awk -v id="$1" '$2 == id { k = $1 } END { print (k != "" ? k : "foe") }'
}
# fight_again: after a fall in the fight, up again at his wake point (E on the fallen screen) and his sack taken
# up where he fell, so that the fall the next steps play leaves what he carries; 1 when he is not up with it.
fight_again() {
  local sx sz
  for _ in $(seq 60); do
    fresh_probe || return 1
    case "$(field life)" in
      alive) break ;;
      fallenAway) keys e && wait_field life alive 30 ;;
    esac
  done
  [ "$(field life)" = alive ] || return 1
  read -r sx sz _ <<<"$(field sack)"
  [ -z "${sx:-}" ] || [ "$sx" = none ] && return 0
  put_at "$sx" "$(awk -v z="$sz" 'BEGIN { print z + 2 }')" 0 || return 1
  stop_at_prompt='TakeUpSack|OpenSack' go_to "$sx" "$sz" 1.0 30
  press_at 'TakeUpSack|OpenSack' && wait_field sack none 10
}
step_fight() {
  local camp cx cz spot kind id fx fz h0 h1 kills0 blows="" start attempt falls="" struck felled by target
  fresh_probe
  camp=$(field camp)
  if [ -z "$camp" ] || [ "$camp" = none ]; then
    fail fight "the realm has no foe camp (the probe's camp: ${camp:-none})"
    return
  fi
  read -r cx cz _ <<<"$camp"
  spot=$(awk -v x="$cx" -v z="$cz" 'BEGIN { dx = 20 - x; dz = 88 - z; d = sqrt(dx * dx + dz * dz); if (d < 1) d = 1;
    printf "%.2f %.2f %.3f", x + 12 * dx / d, z + 12 * dz / d, atan2(dx, dz) }')
  # shellcheck disable=SC2086
  if ! put_at $spot; then
    fail fight "could not stand him 12 m short of the camp at $cx $cz: $put_refused"
    return
  fi
  draw
  if ! wait_field_not foe none 30; then
    fail fight "no foe shows within 60 m of the camp at $cx $cz (the knight at $(knight_at))"
    return
  fi
  kills0=$(field kills)
  # Up to three minutes of play an attempt. The pack may have the better of him before a kill (a foe's chance,
  # and a slow machine's frames): he wakes, takes up the sack he left, is stood 12 m short of the camp again and
  # goes at it once more, three attempts at most.
  for attempt in 1 2 3; do
    if [ "$attempt" != 1 ]; then
      [ "$(field kills)" != "$kills0" ] && break
      fight_again || break
      falls="$falls; fell in attempt $((attempt - 1)), woke and took up his sack"
      put_at $spot || break
      draw
    fi
    start=$(game_tick)
    while [ $(($(game_tick) - start)) -lt 5400 ]; do
      [ "$(field kills)" != "$kills0" ] && break
      [ "$(field life)" != alive ] && break
      if [ "$(field foe)" = none ]; then
        fresh_probe
        continue
      fi
      # Of the foes within the sword's reach the most hurt, else the nearest, faced at once (one turn of the
      # mouse from the facing the line gives: a wolf does not wait for a careful aim) and struck with a charged
      # blow when within reach, else stepped towards. A wolf struck below its share by a light blow breaks off
      # and is whole again at its home within a second, sooner than a slow game's second blow (on the game host
      # the pack moves at the host's pace however slowly the game draws); the charged blow fells it whole.
      within_reach || continue
      struck=$(blow_count_in "$log")
      felled=$(felled_count_in "$log")
      heavy_swing
      fresh_probe
      fresh_probe
      # The blow the game tells, when it is his: the foe it struck (the one faced as the swing was let go).
      if [ "$(blow_count_in "$log")" != "$struck" ]; then
        read -r by target _ h0 h1 _ <<<"$(play_field blow)"
        if [ "$by" = "$(play_field me)" ]; then
          [ "$(felled_count_in "$log")" != "$felled" ] && [ "$(play_field felled | cut -d' ' -f1-2)" = "$by $target" ] && h1="0 (felled)"
          blows="$blows $(foe_kind_of "$target") $target $h0->$h1;"
        fi
      fi
    done
  done
  fresh_probe
  shot fight
  if [ "$(field kills)" != "$kills0" ]; then
    ok fight "at the camp at $cx $cz${falls:+ (${falls#; })} his blows as the game told them (the foe struck, its health the frame before -> the least after):${blows%;}; the game counts the kill (kills $(field kills), slain $(field slain)); the loot where it fell: $(field loot)"
  else
    fail fight "no foe of the camp at $cx $cz was killed${falls:+ (${falls#; })} (the blows:${blows:- none}; the knight's life $(field life), health $(field health))"
  fi
}

