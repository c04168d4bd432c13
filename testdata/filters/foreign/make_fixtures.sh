#!/usr/bin/env bash
# Makes pictures as other programs write them (ImageMagick's convert, netpbm), and each one's
# pixels as that program reads them back, for the "real files load" tests. The results are
# committed; run this from anywhere only to make them again.
#
#   xpm_const.xpm / .ppm     convert's XPM: the array declared "static const char"
#   xpm_names.xpm / .ppm     ppmtoxpm's XPM: colours by name, Olive and Teal among them, CSS
#                            names that the system's rgb.txt lacks; .ppm is what it was made from
#   pcx_rgba.pcx / .ppm      convert's PCX of an RGBA picture: four 8-bit planes
#   dcx_rgba.dcx / .ppm      the same as a one-page DCX
#   psd_rgb16.psd / .ppm     convert's 16-bit RGB PSD (run-length packed); 16-bit PPM
#   psd_grey16.psd / .pgm    convert's 16-bit greyscale PSD, uncompressed; 16-bit PGM
#   png_rgb16.png / .ppm     pnmtopng's 16-bit RGB PNG; 16-bit PPM from pngtopam
#   png_grey16.png / .pgm    pnmtopng's 16-bit greyscale PNG; 16-bit PGM from pngtopam
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 7x5 colour ramp; an RGBA one whose alpha varies; 16-bit ramps whose samples do not all round
# to their high byte.
{
  echo "P3 7 5 255"
  for y in 0 1 2 3 4; do for x in 0 1 2 3 4 5 6; do echo "$((x * 40)) $((y * 60)) $(((x * y * 17) % 256))"; done; done
} > "$tmp/rgb.ppm"
{
  printf 'P7\nWIDTH 7\nHEIGHT 5\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
  for y in 0 1 2 3 4; do for x in 0 1 2 3 4 5 6; do
    printf "\\x$(printf %02x $((x * 40)))\\x$(printf %02x $((y * 60)))\\x$(printf %02x $(((x + y) * 30)))\\x$(printf %02x $(((x * 50 + y * 20) % 256)))"
  done; done
} > "$tmp/rgba.pam"
{
  echo "P3 7 5 65535"
  for y in 0 1 2 3 4; do for x in 0 1 2 3 4 5 6; do
    echo "$(((x * 9371 + y * 127) % 65536)) $(((y * 13107 + x * 255 + 128) % 65536)) $(((x * y * 3001 + 32896) % 65536))"
  done; done
} > "$tmp/rgb16.ppm"
{
  echo "P2 7 5 65535"
  for y in 0 1 2 3 4; do for x in 0 1 2 3 4 5 6; do echo "$(((x * 9001 + y * 1931 + 127) % 65536))"; done; done
} > "$tmp/grey16.pgm"
# Olive, teal, crimson and indigo are CSS colours; netpbm names the first two (and cyan,
# magenta, green, white) and writes the others in hex.
printf 'P3 4 2 255\n128 128 0  0 128 128  220 20 60  75 0 130\n0 255 255  255 0 255  0 255 0  255 255 255\n' \
  > "$tmp/names.ppm"

convert "$tmp/rgb.ppm" "$out/xpm_const.xpm"
convert "$out/xpm_const.xpm" -depth 8 "$out/xpm_const.ppm"
ppmtoxpm -name names "$tmp/names.ppm" > "$out/xpm_names.xpm" 2>/dev/null
cp "$tmp/names.ppm" "$out/xpm_names.ppm"
convert "$tmp/rgba.pam" "$out/pcx_rgba.pcx"
convert "$out/pcx_rgba.pcx" -alpha off -depth 8 "$out/pcx_rgba.ppm"
convert "$tmp/rgba.pam" "DCX:$out/dcx_rgba.dcx"
convert "$out/dcx_rgba.dcx" -alpha off -depth 8 "$out/dcx_rgba.ppm"
convert "$tmp/rgb16.ppm" -depth 16 -compress RLE "$out/psd_rgb16.psd"
convert "$out/psd_rgb16.psd" -depth 16 "$out/psd_rgb16.ppm"
convert "$tmp/grey16.pgm" -depth 16 -compress none "$out/psd_grey16.psd"
convert "$out/psd_grey16.psd" -depth 16 "$out/psd_grey16.pgm"
pnmtopng "$tmp/rgb16.ppm" > "$out/png_rgb16.png" 2>/dev/null
pngtopam "$out/png_rgb16.png" > "$out/png_rgb16.ppm"
pnmtopng "$tmp/grey16.pgm" > "$out/png_grey16.png" 2>/dev/null
pngtopam "$out/png_grey16.png" > "$out/png_grey16.pgm"
