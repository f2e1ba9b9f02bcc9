#!/bin/sh
# --with-filename: each line after its glossary's name, one count a
# glossary with --count, in search and --in-text alike; without it the
# output is as before.
#
# Usage: with_filename_cli_test.sh GLOSSIK-SEARCH
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export LC_ALL=C.UTF-8
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
cd "$dir" || exit 2
printf 'dog 犬\ncat 猫\n' >a.txt
printf '# tab-separated\ndog\tいぬ\tpet\n' >b.tsv
t=$(printf '\t')

# name@status@stdout (\n as a line feed)@command
while IFS='@' read -r name want_status want_out command; do
    check "$name" "$want_status" "$(printf '%b' "$want_out")" sh -c "$command" sh "$bin"
done <<EOF_TABLE
as before without it@0@dog${t}犬\ndog${t}いぬ${t}pet@"\$1" -f a.txt -f b.tsv dog
each line after its name@0@a.txt${t}dog${t}犬\nb.tsv${t}dog${t}いぬ${t}pet@"\$1" -H -f a.txt -f b.tsv dog
the long form, one glossary@0@a.txt${t}cat${t}猫@"\$1" --with-filename -f a.txt cat
standard input named@0@(standard input)${t}dog${t}犬\nb.tsv${t}dog${t}いぬ${t}pet@cat a.txt | "\$1" -H -f - -f b.tsv dog
a path as given@0@./sub/../a.txt${t}dog${t}犬@mkdir -p sub; "\$1" -H -f ./sub/../a.txt dog
raw bytes too@0@a.txt${t}dog${t}犬@"\$1" -H --raw -f a.txt dog
the total without it@0@2@"\$1" -c -f a.txt -f b.tsv dog
one count a glossary@0@a.txt${t}1\nb.tsv${t}1@"\$1" -H -c -f a.txt -f b.tsv dog
a count of 0 is a line@0@a.txt${t}1\nb.tsv${t}0@"\$1" -Hc -f a.txt -f b.tsv cat
a glossary that fails has no count@2@a.txt${t}1\nb.tsv${t}1@"\$1" -H -c -f a.txt -f gone.txt -f b.tsv dog
in a text@0@a.txt${t}dog${t}犬\na.txt${t}cat${t}猫\nb.tsv${t}dog${t}いぬ${t}pet@"\$1" -H -t -f a.txt -f b.tsv 'a dog and a cat'
in a text, counted@0@a.txt${t}2\nb.tsv${t}1@"\$1" -H -t -c -f a.txt -f b.tsv 'a dog and a cat'
in a text, with offsets@0@a.txt${t}2${t}3${t}dog${t}犬@"\$1" -H -t -o -f a.txt 'a dog'
in a text, total without it@0@3@"\$1" -t -c -f a.txt -f b.tsv 'a dog and a cat'
EOF_TABLE

echo "with-filename: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
