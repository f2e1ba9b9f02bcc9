# Shared by the window's end-to-end scripts under wine, sourced after
# tests/e2e/lib.sh: a prefix of the run's own (the window keeps its settings
# in the prefix's registry, which no other run may see), the window's
# status line as its trace shows it, and its windows on the display.
export WINEPREFIX="$tmp/prefix"
trap 'stop_app; WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1; cleanup' EXIT

# wine's paths for the host's files: the host's root is drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

trace="$tmp/status.trace"
export GLOSSIK_STATUS_TRACE="$(windows_path "$trace")"
last_status() { tail -n 1 "$trace" 2>/dev/null | cut -d' ' -f2-; }
status_is() { [[ "$(last_status)" == "$1" ]]; }

# The 用語検索 windows on the display, whichever process shows them.
windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '用語検索' 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "用語検索" ]] && echo "$id"
  done
}
one_window() { [[ $(windows | wc -l) -eq 1 ]]; }
