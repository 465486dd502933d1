# shellcheck shell=bash
# Sourced by the scripts that run the client on an X server of their own.
# start_xvfb <folder>: starts Xvfb with its log and its key in <folder>, sets xvfb_pid and
# exports DISPLAY and XAUTHORITY for it (and the X platform); fails, with the log, when it
# does not come up. The server takes only clients that hold its key (a random cookie, in a
# file only this user reads): another local user must not see or drive the window.
start_xvfb() {
  local cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # The server reads every cookie of its file whatever display number it is written under;
  # the clients' copy needs the real number, known only once the server has chosen it.
  (umask 077; touch "$1/xvfb-server-key" "$1/Xauthority"; xauth -q -f "$1/xvfb-server-key" add :0 . "$cookie")
  Xvfb -displayfd 3 -auth "$1/xvfb-server-key" -screen 0 1600x1000x24 -nolisten tcp \
    3>"$1/display" >"$1/xvfb.log" 2>&1 &
  # shellcheck disable=SC2034 # read by the script that sourced this one
  xvfb_pid=$!
  local display=""
  for _ in $(seq 100); do
    display=$(tr -dc '0-9' <"$1/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$1/xvfb.log" >&2; return 1; }
  xauth -q -f "$1/Xauthority" add ":$display" . "$cookie"
  export DISPLAY=":$display" XAUTHORITY="$1/Xauthority" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}
