# shellcheck shell=bash
# voice: the joiner holds push-to-talk (V) for 10 s, his microphone the spoken words' file: the frames his game
# sent, those the host's game heard (the stand-in relays Speak as Voice) and its mixer played, and the speaking
# mark on his name in the host's party.
voice_numbers() { play_field_in "$1" voice; }  # "sent N heard N played N"
step_voice() {
  local j0 h0 j1 h1 speaking="" sent heard played relayed dropped notes after
  take joiner
  back_to_game
  fresh_probe
  fresh_probe_in "$host_log"
  j0=$(voice_numbers "$joiner_log")
  h0=$(voice_numbers "$host_log")
  notes=$(grep -cF "game $code: " "$out/service.log")
  xdotool keydown --clearmodifiers v
  for _ in $(seq 20); do
    sleep 0.5
    fresh_probe_in "$host_log"
    [ "$(play_field_in "$host_log" speaking)" != none ] && speaking=$(play_field_in "$host_log" speaking)
    [ -n "$speaking" ] && break
  done
  shot_of "$host_window" voice
  sleep 8
  xdotool keyup v
  settle
  sleep 2
  fresh_probe
  fresh_probe_in "$host_log"
  j1=$(voice_numbers "$joiner_log")
  h1=$(voice_numbers "$host_log")
  sent=$(awk -v a="$j0" -v b="$j1" 'BEGIN { split(a, x, " "); split(b, y, " "); print y[2] - x[2] }')
  heard=$(awk -v a="$h0" -v b="$h1" 'BEGIN { split(a, x, " "); split(b, y, " "); print y[4] - x[4] }')
  played=$(awk -v a="$h0" -v b="$h1" 'BEGIN { split(a, x, " "); split(b, y, " "); print y[6] - x[6] }')
  # The game host's notes, one each 10 s: the frames it relayed in those from the key's press to the first after
  # its release.
  after=$(grep -cF "game $code: " "$out/service.log")
  for _ in $(seq 120); do [ "$(grep -cF "game $code: " "$out/service.log")" -gt "$after" ] && break; sleep 0.1; done
  relayed=$(grep -F "game $code: " "$out/service.log" | tail -n +"$((notes + 1))" |
    sed -n 's/.*; \([0-9]*\) voice frames relayed, .*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
  dropped=$(grep -F "game $code: " "$out/service.log" | tail -n +"$((notes + 1))" |
    sed -n 's/.* voice frames relayed, \([0-9]*\) dropped;.*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
  if above "$sent" 0 && above "$relayed" 0 && above "$heard" 0 && above "$played" 0 && [ -n "$speaking" ]; then
    ok voice "push-to-talk held about 10 s: the joiner sent $sent frames, the game host relayed $relayed (dropped $dropped past the rate of speech), the host's game heard $heard and played $played; its party marked $speaking speaking"
  else
    fail voice "push-to-talk held about 10 s: the joiner sent ${sent:-?} frames (his voice ${j1:-none}), the game host relayed ${relayed:-?} (dropped ${dropped:-?}), the host heard ${heard:-?} and played ${played:-?}; speaking ${speaking:-none}; $(grep -iF 'microphone' "$joiner_log" | tail -n 1)"
  fi
}

