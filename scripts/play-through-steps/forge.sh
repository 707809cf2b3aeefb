# shellcheck shell=bash
# forge: the smith, the keeper of the site "The Forge", played in the night world at midnight, its line printed
# in its place after the door step's. The day world stands at noon of its first day, when the smith's day plan
# has him hammering at his anvil out of doors behind the Forge (on that day he is at the forge inside only
# before 8.2 and after 16.3 o'clock), so it never has him in the Forge. The knight stands before the Forge's
# front (the sample town lays its smithy into the drawn house at 28 -37, whose front with its doors lies at
# z -40 and faces -z), walks up to its door until a door's prompt shows, and either opens it, walks in and is
# served by the smith where the probe's site has him (his talk, then his shop), or, at a barred door, knocks
# with E. The smith answers knocks at the Forge's door at any hour, asleep or not: the feed's line of the door
# is "You knock", and he lets the knight into a talk held through the door, which offers his trade (the talk
# panel with him, its trade reply). A knock nobody answers, or one he turns away, opens the same panel with no
# trade in it; a press that reached the sleeping smith himself rather than the door gets only "… is asleep",
# and words said face to face come from no one behind a shut door: none of these is his answer.
forge_x=28
forge_front=-40
forge_says() { forge_result=$1; forge_text=$2; }
forge_step() {
  local sx sz said0 feed0 talks answer door_line door id dx dz nx nz ix iz prompt smith reply asleep other=""
  forge_says fail "no forge step was played"
  if ! put_at "$forge_x" "$(awk -v f="$forge_front" 'BEGIN { print f - 1.4 }')" 3.14159; then
    forge_says fail "could not stand him before the Forge's front at $forge_x $forge_front: $put_refused"
    return
  fi
  door=$(field door)
  if [ -z "$door" ] || [ "$door" = none ]; then
    forge_says fail "no door before the Forge's front (the knight at $(knight_at))"
    return
  fi
  read -r id dx dz nx nz _ <<<"$door"
  stop_at_prompt='OpenDoor|Barred|Locked' go_to "$(along "$dx" "$dz" "$nx" "$nz" 1.2 | cut -d' ' -f1)" \
    "$(along "$dx" "$dz" "$nx" "$nz" 1.2 | cut -d' ' -f2)" 0.5 60
  turn_to "$dx" "$dz"
  fresh_probe
  prompt=$(field prompt)
  case "$prompt" in
    OpenDoor*)
      keys e
      door_state_is "$id" open || { forge_says fail "E at \"$prompt\" left the Forge's door $id shut"; return; }
      read -r ix iz <<<"$(along "$dx" "$dz" "$nx" "$nz" -2.5)"
      walk_to "$ix" "$iz" 0.4 20
      read -r sx sz _ <<<"$(field 'site The Forge')"
      if [[ "$(field 'site The Forge')" != *" in "* ]]; then
        shot forge
        forge_says fail "the Forge's door $id opened (\"$prompt\"), but the smith is not in it (site: $(field 'site The Forge'))"
      elif shop_with "$sx" "$sz" 'site The Forge'; then
        sleep 2
        shot forge
        forge_says ok "the Forge's door $id opened (\"$prompt\"); inside, in room $(field indoors | cut -d' ' -f1), the smith's talk and its trade reply opened $(grep -F 'panel: Shop' "$log" | tail -n 1 | sed 's/.*panel: //')"
      else
        shot forge
        forge_says fail "inside the Forge (room $(field indoors)) no talk or shop with the smith at $sx $sz: $shop_failed"
      fi
      close_panels
      back_to_game
      ;;
    Barred* | Locked*)
      said0=$(field said)
      feed0=$(field feed)
      read -r _ _ smith _ <<<"$(field 'site The Forge')"
      talks=$(count_log 'panel: Talk')
      keys e
      # The feed's line of the door comes first; the talk through the door, the knock's answer, after it.
      reply=none
      asleep=""
      answer=""
      door_line=""
      for _ in $(seq 20); do
        fresh_probe
        if [ "$(field feed)" != "$feed0" ]; then
          [ -z "$door_line" ] && door_line=$(field feed)
          [[ "$(field feed)" == *" is asleep" ]] && asleep=$(field feed)
        fi
        if [ "$(field said)" != "$said0" ]; then
          other="${other:+$other; }$(field said)"
          said0=$(field said)
        fi
        if [ "$(count_log 'panel: Talk')" -gt "$talks" ] && [ "$(field talk)" = "$smith" ]; then
          reply=$(field reply)
          answer="the smith $smith's talk through the door opened ($(grep -F 'panel: Talk' "$log" | tail -n 1 | sed 's/.*panel: //'))"
          [ "$reply" != none ] && break
        fi
      done
      shot forge
      if [ -n "$answer" ] && [ "$reply" != none ] && [ "$door_line" = "You knock" ]; then
        forge_says ok "at midnight (day $(field day)) the Forge's door $id is \"$prompt\"; E knocked (the feed: \"$door_line\"), and the answer came through it: $answer, his trade its reply $reply"
      elif [ -n "$asleep" ]; then
        forge_says fail "E at the Forge's \"$prompt\" door $id at midnight reached the smith ${smith:-?} himself, not the door: the feed says \"$asleep\"${door_line:+ (its first line: \"$door_line\")}"
      elif [ -n "$answer" ] && [ "$reply" = none ]; then
        forge_says fail "E knocked at the Forge's \"$prompt\" door $id at midnight: $answer, but with no trade in it (nobody answered, or he turned the knight away)${door_line:+; the feed: \"$door_line\"}"
      elif [ -n "$answer" ]; then
        forge_says fail "E knocked at the Forge's \"$prompt\" door $id at midnight and $answer, but the feed's line of the door is \"${door_line:-none}\", not \"You knock\""
      else
        forge_says fail "E knocked at the Forge's \"$prompt\" door $id at midnight and the smith ${smith:-?} did not answer through it${other:+ (words said face to face: $other)}${door_line:+; the feed: \"$door_line\"}"
      fi
      close_panels
      back_to_game
      ;;
    *) forge_says fail "at the Forge's door $id at $dx $dz the prompt is \"${prompt:-none}\"" ;;
  esac
}
# The forge step's line, where the steps print it, with the start spot its put gave it in the night world.
step_forge() {
  step_puts=${forge_puts:-}
  if [ "${forge_result:-}" = ok ]; then ok forge "$forge_text"; else fail forge "${forge_text:-the night world never opened}"; fi
}
