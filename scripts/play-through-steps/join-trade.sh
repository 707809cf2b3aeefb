# shellcheck shell=bash
# join-trade: in the keeper's talk the join-talk step left open, its trade reply opens the shop, with the wares
# the host's answer lists.
step_join_trade() { trade_in_talk join-trade "${join_talk_open:-0}" "${join_keeper:-}" "${join_prompt:-}" 1; }
