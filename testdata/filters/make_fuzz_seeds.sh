#!/usr/bin/env bash
# Makes the small seed pictures of the raster plug-ins' fuzzers (testdata/fuzz/<fuzzer>/) with
# netpbm and ImageMagick. Run from anywhere; the seeds are committed, so this is only needed to
# remake them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/testdata/fuzz
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An 8x6 colour ramp, a 4-colour and a bilevel version of it.
{
  echo "P3 8 6 255"
  for y in 0 1 2 3 4 5; do for x in 0 1 2 3 4 5 6 7; do echo "$((x * 32)) $((y * 50)) $(((x + y) * 20))"; done; done
} > "$tmp/rgb.ppm"
pnmquant 4 "$tmp/rgb.ppm" > "$tmp/few.ppm" 2>/dev/null
ppmtopgm "$tmp/rgb.ppm" | pgmtopbm > "$tmp/mono.pbm"

seed() { mkdir -p "$out/$1"; cat > "$out/$1/$2"; }

pnmtorast "$tmp/rgb.ppm" | seed rasfilter_fuzz rgb.ras
pnmtorast -rle "$tmp/few.ppm" | seed rasfilter_fuzz few_rle.ras
ppmtopcx "$tmp/few.ppm" 2>/dev/null | seed pcxfilter_fuzz few.pcx
ppmtopcx -24bit "$tmp/rgb.ppm" 2>/dev/null | seed pcxfilter_fuzz rgb.pcx
pamtotga -rgb "$tmp/rgb.ppm" | seed tgafilter_fuzz rgb_rle.tga
pamtotga -cmap -norle "$tmp/few.ppm" | seed tgafilter_fuzz cmap.tga
pnmtoxwd < "$tmp/rgb.ppm" | seed xwdfilter_fuzz rgb.xwd
pnmtoxwd < "$tmp/mono.pbm" | seed xwdfilter_fuzz mono.xwd
pbmtoxbm "$tmp/mono.pbm" | seed xbmfilter_fuzz mono.xbm
ppmtoxpm "$tmp/few.ppm" 2>/dev/null | seed xbmfilter_fuzz few.xpm
convert "$tmp/rgb.ppm" PSD:- | seed psdfilter_fuzz rgb_packbits.psd
convert "$tmp/few.ppm" -compress none PSD:- | seed psdfilter_fuzz few_raw.psd
convert "$tmp/rgb.ppm" -interlace PNG PNG:- | seed pngfilter_fuzz rgb_interlaced.png
convert "$tmp/few.ppm" -define png:color-type=3 PNG:- | seed pngfilter_fuzz palette.png
pnmtotiff -lzw -predictor=2 -truecolor "$tmp/rgb.ppm" | seed tiffilter_fuzz rgb_lzw.tif
pnmtotiff -g4 "$tmp/mono.pbm" | seed tiffilter_fuzz mono_g4.tif
pnmtotiff -packbits "$tmp/few.ppm" | seed tiffilter_fuzz palette_packbits.tif
convert "$tmp/few.ppm" -compress RLE BMP3:- | seed bmpfilter_fuzz few_rle.bmp
convert "$tmp/rgb.ppm" -define bmp:subtype=RGB565 BMP:- | seed bmpfilter_fuzz rgb565.bmp
convert "$tmp/few.ppm" -resize 16x16! ICO:- | seed bmpfilter_fuzz few.ico
