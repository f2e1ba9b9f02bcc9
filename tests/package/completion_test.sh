#!/usr/bin/env bash
# The bash completions, sourced as bash-completion sources them: each is
# registered for its program, completes shortened options, the values of
# the options that have a fixed set and file names, and offers the options
# --help lists, no more and no fewer.
# Usage: completion_test.sh COMPLETION-FOLDER GLOSSIK-SEARCH [GLOSSIK]
set -u
absolute() { [[ -z $1 || $1 == /* ]] && echo "$1" || echo "$PWD/$1"; }
folder=$(absolute "$1") search=$(absolute "$2") window=$(absolute "${3:-}")
passes=0 failures=0
pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

# shellcheck source=/dev/null
source "$folder/glossik-search"
# shellcheck source=/dev/null
source "$folder/glossik"
for program in glossik-search glossik; do
    registered=$(complete -p "$program" 2>&1)
    if [[ $registered == "complete -F _"*" $program" ]]; then pass; else fail "complete -p $program: $registered"; fi
done

# What the function registered for the line's program offers for its last
# word, sorted, on one line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local registered function
    registered=$(complete -p "$1")
    function=${registered#*-F }
    function=${function%% *}
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/words"
: >"$dir/words/word.txt"
: >"$dir/words/work.tsv"
: >"$dir/words/other.csv"
cd "$dir/words" || exit 2

# expected|the line's words, '' for an empty one (the word being completed last)
while IFS='|' read -r want line; do
    [[ -z $line || $line == '#'* ]] && continue
    read -ra words <<<"$line"
    words=("${words[@]/#\'\'/}")
    got=$(offered "${words[@]}")
    if [[ $got == "$want" ]]; then pass; else fail "'$line': offered '$got', want '$want'"; fi
done <<'EOF_TABLE'
--format|glossik-search --for
--format|glossik-search -c --for
--file --fold --format|glossik-search --f
--fold --format|glossik-search --fo
--prefix|glossik-search --pre
--count|glossik-search x --cou
--with-filename|glossik-search -c --wi
--in-text|glossik-search --in
--offsets|glossik-search -t --of
|glossik-search --bogus
|glossik-search -- --f
|glossik-search --prefix -- -
auto csv plain tab tbx xlsx|glossik-search --format ''
tab tbx|glossik-search --for t
all case kana long small width|glossik-search --fold ''
kana,case kana,long kana,small kana,width|glossik-search -k kana,
--fold=kana,small|glossik-search --fold=kana,s
tab tbx|glossik-search --format = t
auto csv plain tab tbx xlsx|glossik-search --format = ''
csv|glossik-search -F c
--format=tab --format=tbx|glossik-search --format=t
cp932 euc-jp utf-16 utf-8|glossik-search -e ''
utf-16 utf-8|glossik-search --enc u
|glossik-search --languages ''
|glossik-search --f t
word.txt work.tsv|glossik-search --file wo
other.csv word.txt work.tsv|glossik-search -f ''
word.txt|glossik-search --fi = word
--file=work.tsv|glossik-search --file=work
--selection|glossik --sel
|glossik -- --sel
EOF_TABLE

# Every option --help lists, short and long, and -- besides.
listed() { "$@" --help | grep -o -- '^  -[^ ]*\(, --[a-z-]*\)\?' | grep -o -- '--*[a-zA-Z-]*' | sort | paste -sd ' ' -; }
check_listed() { # program-on-the-line program-to-run...
    local line=$1
    shift
    want=$( (listed "$@"; echo --) | tr ' ' '\n' | sort | paste -sd ' ' -)
    got=$(offered "$line" -)
    if [[ $got == "$want" ]]; then pass; else fail "$line -: offered '$got', --help lists '$want'"; fi
}
check_listed glossik-search "$search"
if [[ -n $window ]]; then
    check_listed glossik env QT_QPA_PLATFORM=offscreen "$window"
fi

echo "completion: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
