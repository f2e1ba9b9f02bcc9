#!/usr/bin/env bash
# Terms in a text from outside the window, on a private Xvfb: `glossik
# --in-text TEXT` opens a window that lists the text's terms; `glossik
# --in-text --selection` lists those of the sentence xclip put in the
# primary selection, as many as the companion lists for it; an empty
# selection is told. And the attacks: a 64 KiB selection of one repeated
# character against one-character terms, a glossary changed between two
# look-ups, and the window answering a plain look-up afterwards.
#
# Usage: in_text_e2e.sh PATH/TO/glossik PATH/TO/glossik-search
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb or xclip cannot run here.
set -u

program=${1:-}
companion=${2:-}
if [[ -z "$program" || ! -x "$program" || -z "$companion" || ! -x "$companion" ]]; then
  echo "usage: $0 PATH/TO/glossik PATH/TO/glossik-search" >&2
  exit 2
fi
program=$(realpath "$program")
companion=$(realpath "$companion")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in Xvfb xdotool xclip iconv; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "in-text-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS QT_QPA_PLATFORMTHEME

readonly kSentence="「印刷ジョブを削除してからプリンタを再起動します。」"
readonly kNothingSelected="選択された文字列がありません。"

source "$here/lib.sh"
trace="$tmp/status.trace"
export GLOSSIK_STATUS_TRACE="$trace"

# Runs `glossik ARGS` as a key binding does, and expects the window to show
# $2, one window only.
expect_shown() {
  local what=$1 status=$2 rc=0
  shift 2
  : >"$trace"
  (cd "$tmp/work" && timeout 5 "$program" "$@") >>"$tmp/client.log" 2>&1 || rc=$?
  if ((rc != 0)); then
    fail "$what: glossik $* exited with $rc"
    return
  fi
  if poll 10 status_is "$status" && [[ "$(window_count)" == 1 ]]; then
    pass "$what: the window shows \"$status\""
  else
    fail "$what: the window shows \"$(last_status)\" with $(window_count) windows"
  fi
}

# What the companion lists for a text, as the window's status counts it.
listed_status() {
  local count
  count=$(cd "$tmp/work" && "$companion" --in-text --count --file word.txt "$1")
  echo "${count}件検索されました。"
}

run_checks() {
  mkdir -p "$tmp/work"
  printf '印刷 insatsu\n印刷ジョブ print_job\n削除 delete\nプリンタ printer\n再起動 restart\n印 in\n' |
    iconv -f UTF-8 -t CP932 >"$tmp/work/word.txt"
  local want
  want=$(listed_status "$kSentence")
  [[ "$want" == "4件検索されました。" ]] && pass "the companion lists 4 terms" ||
    fail "the companion says $want"

  # 1. No window yet: one opens in the mode and lists the terms.
  : >"$trace"
  (cd "$tmp/work" && exec "$program" --in-text "$kSentence") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  if poll 10 status_is "$want"; then
    pass "glossik --in-text TEXT opens a window that lists \"$want\""
  else
    fail "the new window shows \"$(last_status)\""
    return
  fi

  # 2. The selection, into the open window.
  printf '%s\n' "$kSentence" | xclip -selection primary
  expect_shown "glossik --in-text --selection" "$want" --in-text --selection
  printf '' | xclip -selection primary
  printf '' | xclip -selection clipboard
  expect_shown "an empty selection" "$kNothingSelected" --in-text --selection

  # 3. 64 KiB of one character against one-character terms: listed once,
  # and the window answers the next look-up.
  head -c 21845 /dev/zero | tr '\0' 'x' | sed 's/x/印/g' | xclip -selection primary
  expect_shown "a 64 KiB selection of 印" "1件検索されました。" --in-text --selection
  expect_shown "then a sentence by name" "$want" --in-text "$kSentence"

  # 4. The glossary changed between two look-ups: the second sees it.
  printf '削除 delete\n' | iconv -f UTF-8 -t CP932 >"$tmp/work/word.txt"
  printf '%s' "$kSentence" | xclip -selection clipboard
  expect_shown "a glossary changed between two look-ups (--clipboard)" \
    "$(listed_status "$kSentence")" --in-text --clipboard
}

mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
export XDG_CACHE_HOME="$tmp/cache"
if ! start_xvfb 1024x768x24; then
  echo "in-text-e2e: SKIP: Xvfb does not start here"
  exit 77
fi
run_checks
echo "in-text-e2e: $passed passed, $failed failed"
((failed == 0))
