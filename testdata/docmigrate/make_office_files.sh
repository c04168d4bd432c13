#!/bin/sh
# Makes word.doc, another program's compound file that version detection tells apart, written
# once by LibreOffice's Writer (the workbook and presentation cases are made by the test itself:
# Writer alone cannot write them).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Version detection fixture\n' > "$work/word.txt"
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to doc --outdir "$work" "$work/word.txt" >/dev/null
cp "$work/word.doc" "$here/word.doc"
