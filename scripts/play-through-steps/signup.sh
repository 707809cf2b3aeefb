# shellcheck shell=bash
# signup: the newcomer starts the game, and signs up.
step_signup() {
  start_game solo first
  use solo
  if [ -z "$window" ]; then
    fail signup "the game opened no window: $(tail -n 5 "$out/first/output-solo")"
    exit 1
  fi
  xdotool windowsize "$window" 960 540
  wait_log 'mark: world ready' 900 || true

  # signup: the sign-in page the title opens by itself, back to the title, Create account, the form.
  if screen SignIn && keys Escape && screen Main && keys Tab Tab Return && screen SignUp; then
    typed "$email" && keys Tab && typed "$password" && keys Tab Tab space Tab space Tab Tab Tab Tab Return
    if screen NewKnight; then
      ok signup "account $email made, the knight creator open"
    else
      fail signup "no knight creator after the form: $(last_screen)"
    fi
  else
    fail signup "never reached the sign-up form: $(last_screen)"
  fi
  shot signup
}
