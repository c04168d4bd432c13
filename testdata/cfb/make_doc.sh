#!/bin/sh
# Makes sample.doc, a small compound file written by another program (LibreOffice), as a reading
# fixture. Needs soffice; run once and commit the result.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Compound file fixture.\nSecond paragraph with some text.\n' > "$work/sample.txt"
HOME="$work" soffice --headless --convert-to doc --outdir "$work" "$work/sample.txt" >/dev/null
cp "$work/sample.doc" "$here/sample.doc"
ls -l "$here/sample.doc"
