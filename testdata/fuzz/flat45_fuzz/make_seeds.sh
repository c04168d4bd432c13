#!/bin/sh
# Seeds of flat45_fuzz: the generator's fixtures behind the fuzzer's action byte.
set -e
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for v in rich one-master negative protected-plain; do
  /usr/bin/python3 "$here/../../flat45/make_flat45.py" "$tmp/$v" --variant=$v
  for action in 0 1 2; do
    printf "\\$(printf %o $action)" > "$here/$v-$action"
    cat "$tmp/$v.expected" >> "$here/$v-$action"
  done
done
