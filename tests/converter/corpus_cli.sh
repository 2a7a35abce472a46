#!/bin/sh
# Runs varnel-convert over every corpus file and checks each outcome against MANIFEST.tsv:
# "decode" must convert (exit 0, or 4 when the source decoded only in part), "reject" must not
# (exit 1), "any" must merely not crash. The manifest tells what the windows' six readers do; a
# file of a format varnel-convert's wider set reads further ($wider, the manifest's format column:
# WebP, HEIF, AVIF and GIF files, BMP files of other depths, CMYK JPEG files) that the manifest
# rejects may convert or be refused, whichever its content earns; a 16-bit PNG (the manifest's reason
# names "bitdepth=16"), which the windows refuse, must convert, unless it is one of the broken
# files under bad/, which may go either way.
# Usage: corpus_cli.sh VARNEL_CONVERT CORPUS_DIR. Exits 77 (skipped) when the corpus is absent,
# or fails where CI is set (there the corpus must be present). VARNEL_SHARED_DIR in the
# environment names another shared folder.
convert=$1
corpus=${VARNEL_SHARED_DIR:+$VARNEL_SHARED_DIR/corpus}
corpus=${corpus:-$2}
if [ ! -f "$corpus/MANIFEST.tsv" ]; then
    case ${CI:-} in
    "" | 0 | false) ;;
    *)
        echo "CI is set, yet there is no corpus at $corpus"
        exit 1
        ;;
    esac
    echo "no corpus at $corpus: command-line conformance check skipped"
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
wider="webp heif avif gif bmp jpeg"
files=0
bad=0
while read -r expected format deep path; do
    case " $wider " in
        *" $format "*) [ "$expected" = reject ] && expected=any ;;
    esac
    if [ "$format:$deep:$expected" = png:16:reject ]; then
        case "$path" in
            bad/*) expected=any ;;
            *) expected=decode ;;
        esac
    fi
    files=$((files + 1))
    "$convert" bmp "$corpus/$path" "$out/target.bmp" >/dev/null 2>&1
    rc=$?
    case "$expected:$rc" in
        decode:0 | decode:4 | reject:1 | any:0 | any:1 | any:4) ;;
        *) echo "MISMATCH $path: expected $expected, exit $rc"; bad=$((bad + 1)) ;;
    esac
done <<LIST
$(awk -F '\t' 'NR > 1 { print $7 " " $3 " " ($8 ~ /bitdepth=16/ ? 16 : 8) " " $1 }' "$corpus/MANIFEST.tsv")
LIST
echo "varnel-convert over the corpus: $files files, $bad mismatches"
[ "$bad" -eq 0 ]
