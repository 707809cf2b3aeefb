# shellcheck shell=bash
# trade: in the keeper's talk the talk step left open, its trade reply (its digit) opens his shop.
step_trade() { trade_in_talk trade "${talk_open:-0}" "${keeper:-}" "${prompt:-}"; }
