# shellcheck shell=bash
# Sourced by the scripts that run the client on an X server of their own.
# start_xvfb <folder>: starts Xvfb with its log in <folder>, sets xvfb_pid and exports
# DISPLAY for it (and the X platform); fails, with the log, when it does not come up.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  # shellcheck disable=SC2034 # read by the script that sourced this one
  xvfb_pid=$!
  local display=""
  for _ in $(seq 100); do
    display=$(tr -dc '0-9' <"$1/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$1/xvfb.log" >&2; return 1; }
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}
