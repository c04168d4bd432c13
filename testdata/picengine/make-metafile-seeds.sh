#!/bin/sh
# Seeds of the metafile transform and replay fuzzers: the metafile fixtures as they are, and for the
# transform fuzzer each behind the four bytes that choose its bounds, angle and shear.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fuzz="$here/../fuzz"
mkdir -p "$fuzz/metashear_fuzz" "$fuzz/metareplay_fuzz"
for f in "$here/../metafile/shapes.wmf" "$here/text.wmf" "$here/../fuzz/metafile_fuzz/scene.emf"; do
  n=$(basename "$f")
  cp "$f" "$fuzz/metareplay_fuzz/$n"
  # 2880 / 8 = 360 wide, 1440 / 4 = 360 high, 30 degrees, shear 0.25
  { printf '\150\150\012\020'; cat "$f"; } > "$fuzz/metashear_fuzz/$n"
done
