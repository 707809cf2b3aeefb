# shellcheck shell=bash
# law: the watch's answer to the chest's theft: its report waits with the law until it falls due (two game
# hours after the deed) and the town settles it, which names him wanted when somebody of the town had him in
# sight about then; back in the town (a start spot by the stall; in Dawnmoor, whose day moves on),
# he walks up to the guard the probe names (one of the town out of doors first: a watchman indoors sees only
# his room, and is waited for before his door, then gone in to), who knows him for wanted, calls him to stand,
# comes up and names the fine (his words, the probe's said, and the law's demand); he pays with the choice's key, 1
# ("Pay"), when his gold covers the fine, else answers 2 ("Go to the cell"), follows the guard in, and sleeps the
# sentence out on the straw (the cell's key 1, as its hint says) until the watch lets him out, so that the next
# steps play out of doors. Waits on the game's lines: the settling, the demand, then the gold or the cell after
# the answer, and his way out of it.
step_law() {
  local law reports wanted fine afford guard said gold0 gold1 gx gz settled dx dz nx nz ox oz attempt went_in=""
  fresh_probe
  law=$(field law)
  read -r _ reports _ wanted _ <<<"$law"
  if [ "${reports:-0}" = 0 ] && [ "${wanted:-0}" = 0 ] && [[ "$law" == *"demand none"* ]]; then
    fail law "no deed of his is with the law ($law): nothing he did was reported"
    return
  fi
  # A deed somebody saw names him wanted at once, with no report to wait for: the line says which it was.
  local known="the theft's report settled when due"
  [ "${reports:-0}" = 0 ] && known="the theft was seen and the town named him wanted at once"
  # The report falls due and is settled, read line by line (two game hours are two minutes of play).
  for _ in $(seq 400); do
    [[ "$(field law)" == "reports 0 "* ]] && break
    fresh_probe || break
  done
  law=$(field law)
  read -r _ reports _ wanted _ <<<"$law"
  if [ "$reports" != 0 ]; then
    fail law "the theft's report never fell due ($law)"
    return
  fi
  settled=$law
  if [ "$wanted" = 0 ] && [[ "$law" == *"demand none"* ]]; then
    fail law "the theft's report was settled with no fine: nobody of the town knew him about then ($law)"
    return
  fi
  # Folk shy from a bare sword, the watch too: put away after the fight. He is stood by the stall where the buy
  # step stands him, clear of the horse that grazes about 20 88: a body there has the host stand him a little
  # off, which is still the street he goes to the guard from.
  sheathe
  if [[ "$law" == *"demand none"* ]] && { put_at 20 86 0 || above 2 "$(distance_to 20 86)"; }; then
    # Up to the nearest guard, afresh as he walks, until one calls him to stand (his summons) or names the fine.
    for attempt in 1 2 3 4 5 6; do
      [[ "$(field law)" == *"demand none"* ]] || break
      read -r gx gz _ <<<"$(field guard)"
      [ -z "${gx:-}" ] || [ "$gx" = none ] && break
      if [[ "$(field guard)" == *" indoors door "* ]]; then
        # Settled at his spot indoors he sees only his room, not the street. First he waits 4 m before the
        # door nearest the watchman, for one of the watch to come out on his round (the probe then names that
        # one); then he goes in to him: E opens the door when shut, and he walks 1.5 m into the room.
        read -r dx dz nx nz _ <<<"$(field guard | sed 's/.* indoors door //')"
        if [ "$attempt" -le 2 ]; then
          read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" 4.0)"
          go_to "$ox" "$oz" 1.0 40
        else
          read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" 1.0)"
          stop_at_prompt='OpenDoor|ShutDoor|Barred|Locked' go_to "$ox" "$oz" 0.5 40
          turn_to "$dx" "$dz"
          fresh_probe
          [[ "$(field prompt)" == OpenDoor* ]] && press_fixture OpenDoor
          read -r ox oz <<<"$(along "$dx" "$dz" "$nx" "$nz" -1.5)"
          walk_to "$ox" "$oz" 0.4 15
          went_in=" (he went in to him by the door at $dx $dz: the room $(field indoors))"
        fi
      else
        go_to "$gx" "$gz" 5 20
      fi
      for _ in $(seq 20); do
        [[ "$(field law)" == *"demand none"* ]] || break
        fresh_probe || break
      done
    done
  fi
  # The guard's coming: as long as his summons lasts (a minute of play), read line by line.
  for _ in $(seq 300); do
    [[ "$(field law)" == *"demand none"* ]] || break
    fresh_probe || break
  done
  law=$(field law)
  said=$(field said)
  shot law
  if [[ "$law" == *"demand none"* ]]; then
    fail law "$known ($settled), but no guard came to name a fine ($law; the nearest guard $(field guard); the last words to him: $said)"
    return
  fi
  fine=$(echo "$law" | sed 's/.*demand //' | awk '{ print $1 }')
  afford=$(echo "$law" | sed 's/.*demand //' | awk '{ print $2 }')
  guard=$(echo "$law" | sed "s/.*demand //; s/ cell .*//" | cut -d' ' -f3-)
  gold0=$(field gold)
  if [ "$afford" = affordable ]; then
    # Pressed again, held over a few frames, while the demand stands unanswered: a tap can fall between a
    # loaded machine's slow frames and count for nothing, as a player would find and press it again.
    gold1=$gold0
    local press
    for press in 1 2 3; do
      if [ "$press" = 1 ]; then keys 1; else hold_key 1 0.8; fi
      for _ in $(seq 15); do
        fresh_probe
        gold1=$(field gold)
        [ "$gold1" != "$gold0" ] && break
      done
      [ "$gold1" != "$gold0" ] && break
      [[ "$(field law)" == *"demand none"* ]] && break
    done
    if awk -v a="$gold1" -v b="$gold0" 'BEGIN { exit !(a < b) }'; then
      ok law "$known ($settled); the guard $guard said \"$said\" and named a fine of $fine gold$went_in; 1 (\"Pay $fine gold\") paid it (press $press): gold $gold0 -> $gold1, the law now $(field law)"
    else
      fail law "1 (\"Pay $fine gold\") to the guard $guard left his gold at $gold0 ($(field law))"
    fi
  else
    # The cell's answer is the game's: the demand ends and the town's bounty on him is gone (served in the cell,
    # or, where the town has none, with what he stole taken back), and the guard's words say so.
    keys 2
    local answered=0
    for _ in $(seq 30); do
      fresh_probe || break
      [[ "$(field law)" == *"demand none"* ]] && [[ "$(field law)" == *" wanted 0 "* ]] && answered=1 && break
    done
    local cell_words room released="" cell since
    if [ "$answered" = 1 ]; then
      cell_words=$(field said)
      room=$(field indoors)
      # Led in and locked, he lies down on the straw with key 1 and sleeps until his time is served and the
      # watch opens the door (a gaoler comes, or the door stands open), then walks out of its building.
      # A press shows on the lines a little later, on the host's snapshots: three lines before another.
      since=3
      for _ in $(seq 120); do
        fresh_probe || break
        cell=$(field law | sed -n 's/.* cell \(.*\)$/\1/p')
        since=$((since + 1))
        case "$cell" in
          none) released="let out at $(knight_at)" && break ;;
          *awake) [ "$since" -ge 3 ] && keys 1 && since=0 ;;
          open) leave_house && [ "$(field law | sed -n 's/.* cell \(.*\)$/\1/p')" = none ] &&
            released="walked out of the open cell to $(knight_at)" && break ;;
        esac
      done
    fi
    if [ "$answered" = 1 ] && [ -n "$released" ]; then
      ok law "$known ($settled); the guard $guard said \"$said\" and named a fine of $fine gold$went_in, more than his $gold0 gold; 2 (\"Go to the cell\") answered it: the demand ended and the bounty with it (the law now $(field law)), the guard's words \"$cell_words\", the knight in $room; he slept the sentence out on the straw (key 1) and was $released"
    elif [ "$answered" = 1 ]; then
      fail law "2 (\"Go to the cell\") to the guard $guard's fine of $fine gold ended the demand and the bounty, but the cell did not let him out (the law $(field law), the knight at $(knight_at) in $(field indoors))"
    else
      fail law "2 (\"Go to the cell\") to the guard $guard's fine of $fine gold did not end the demand or the bounty (the law $(field law), the last words \"$(field said)\")"
    fi
  fi
}

