# shellcheck shell=bash
step_join() {
  # join: a second player (a game and keyring of its own) signs up, makes a knight and joins by the code. The
  # joiner's microphone is a file through SDL's disk driver (the voice step): spoken words, made with espeak-ng and
  # sox as 44 100 Hz mono 16-bit samples (what the game asks of a microphone without a format of its own), over and
  # over for some minutes.
  mic=$out/second/microphone.raw
  mkdir -p "$out/second"
  espeak-ng -w "$out/second/speech.wav" "The knight of the lantern speaks to his friend across the field" 2>/dev/null &&
    sox "$out/second/speech.wav" -r 44100 -c 1 -b 16 -e signed-integer -t raw "$mic" repeat 60 2>/dev/null
  [ -s "$mic" ] || : >"$mic"
  OWN_KEYRING=1 start_game joiner second SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$mic" SDL_DISKAUDIOFILE=/dev/null
  use joiner
  xdotool windowsize "$window" 960 540
  joined=0
  if [ -n "$code" ] && [ "$code" != none ] && wait_log 'mark: world ready' 900 &&
    screen SignIn && keys Escape && screen Main && keys Tab Tab Return && screen SignUp; then
    typed second@example.org && keys Tab && typed "$password" && keys Tab Tab space Tab space Tab Tab Tab Tab Return
    screen NewKnight && typed Bors && keys Return
    screen NewWorld && typed Home && keys Return
    if screen Main && keys Return && screen Play; then
      click 598 188 && typed "$code" && click 769 188
      # The code's game, with the knight to join as: Join.
      if screen Game; then
        shot join-game
        keys Return
        sleep 3
        # Again only when that Return was not taken: once the game is joining, a Return reaches the game (its chat).
        grep -qF 'joining game' "$log" || { last_screen | grep -qF 'menu screen: Game:' && keys Tab Return; }
      fi
      if wait_log "joining game" 300 && wait_log 'screen: Play None' 1800; then
        for _ in $(seq 60); do
          fresh_probe
          [ "$(field online)" = "$code" ] && joined=1 && break
        done
      fi
    fi
  fi
  if [ "$joined" = 1 ]; then
    # The Game page's Tab, when its Join had not taken the Return, reaches the game as the inventory's key.
    grep -F 'play screen: ' "$log" | tail -n 1 | grep -qF 'Inventory' && keys Tab
    sleep 5
    fresh_probe
    # Both windows side by side, shot at the same moment.
    xdotool windowsize "$host_window" 640 360 windowmove "$host_window" 0 0
    xdotool windowsize "$joiner_window" 640 360 windowmove "$joiner_window" 640 0
    sleep 6
    # One street in both windows at once. A window out of focus shows its pause page, but not while its chat is
    # open: the joiner opens his (Return), the host's page is put away with its "Back to game" (at 640 by 360,
    # once the window has taken the focus; again when a click was not taken), and the two windows are shot one
    # right after the other (the gap is told); then Escape closes the joiner's chat.
    keys Return
    use host
    sleep 1.5
    for _ in 1 2 3; do
      xdotool mousemove --window "$window" 499 77 click 1
      wait_log_last 'flow] screen: Play' 'screen: Play None' 20 && break
    done
    sleep 1
    street_t0=$(date +%s%N)
    shot join-host
    "$shot_tool" "id:$joiner_window" "$out/join.png" >/dev/null 2>&1
    street_gap=$((($(date +%s%N) - street_t0) / 1000000))
    host_people="$(field people) people about ($(field person | cut -d' ' -f1-2) the nearest)"
    host_screen=$(grep -F 'flow] screen: Play' "$log" | tail -n 1 | sed 's/.*screen: //')
    use joiner
    keys Escape
    joined_line="the second player joined $code: $(field people) people about ($(field person | cut -d' ' -f1-2) the nearest; on the host, $host_people; the two pictures of the street ${street_gap} ms apart, the host's at $host_screen), $(
      grep -cF 'probe: ' "$host_log") host probes; the game host had his first Input $(
      sed -n "s/.*game $code: Bors's first Input came \([0-9]*\) ms after its Welcome.*/\1/p" "$out/service.log" | tail -n 1) ms after his Welcome"
    # Each game's knight wears the looks of its account's knight, as the stand-in keeps them.
    host_looks=$(grep -F 'probe: ' "$host_log" | tail -n 1 | tr '|' '\n' | sed -n 's/^ *looks \(.*\)$/\1/p' | sed 's/ *$//')
    joiner_looks=$(field looks)
    kay_looks=$(json "[k['looks']['code'] for a in d['accounts'] for k in a['knights'] if k['name'] == 'Kay'][0]")
    bors_looks=$(json "[k['looks']['code'] for a in d['accounts'] for k in a['knights'] if k['name'] == 'Bors'][0]")
    if [ -n "$kay_looks" ] && [ "$host_looks" = "$kay_looks" ] && [ -n "$bors_looks" ] && [ "$joiner_looks" = "$bors_looks" ]; then
      ok join "$joined_line; each knight wears his account's looks: Kay on the host $host_looks, Bors on the joiner $joiner_looks"
    else
      fail join "$joined_line; but the looks differ from the accounts': Kay on the host ${host_looks:-none} (account ${kay_looks:-none}), Bors on the joiner ${joiner_looks:-none} (account ${bors_looks:-none})"
    fi
  else
    fail join "the second player did not join ${code:-no code}: $(grep -E 'online:|joining|screen: ' "$log" | tail -n 2 | tr '\n' ' ')"
  fi
}
