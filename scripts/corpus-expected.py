#!/usr/bin/python3
"""Writes tests/data/converter/corpus-expected.tsv: for every corpus file that the converter must
decode, the checksum of its pixels as an independent decoder (Pillow) reads them, in the form the
corpus test computes: "WxH:crc32" of the picture as 24-bit RGB rows (alpha dropped, palette and
grey levels expanded), or for Photo CD "mean:R,G,B", the mean of each channel. "-" marks files without a reference, with the reason in the third column.

Usage: scripts/corpus-expected.py [CORPUS_DIR] > tests/data/converter/corpus-expected.tsv
"""
import csv
import math
import struct
import sys
import zlib
from pathlib import Path

from PIL import Image

SCREEN_GAMMA = 2.2


def png_gamma_table(data):
    """The 8-bit correction table libpng applies to colour and grey samples (never to a palette)
    for a 2.2 screen when the PNG has a gAMA chunk and no sRGB chunk and the product of the
    gammas differs from 1 by more than 0.05; else None.
    Entries follow libpng's fixed-point arithmetic: exponent 1 / (file gamma x screen gamma)."""
    at, gamma, srgb = 8, None, False
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"gAMA" and length == 4:
            gamma = struct.unpack(">I", data[at + 8:at + 12])[0] / 100000
        srgb = srgb or kind == b"sRGB"
        if kind == b"IDAT":
            break
        at += 12 + length
    if gamma is None or srgb or gamma <= 0 or abs(gamma * SCREEN_GAMMA - 1) <= 0.05:
        return None
    file_fixed = round(gamma * 100000)
    exponent = math.floor(1e15 / (file_fixed * SCREEN_GAMMA * 100000) + 0.5) * 1e-5
    return [v if v in (0, 255) else math.floor(255 * math.pow(v / 255, exponent) + 0.5)
            for v in range(256)]


def png_palette_entries(data):
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            return length // 3
        at += 12 + length
    return 256


def tiff_model_difference(im):
    """Why libtiff's RGBA reader and Pillow model this TIFF differently, or ""."""
    tags = im.tag_v2
    if max(tags.get(258, (1,)) or (1,)) > 8:
        return "samples above 8 bits: libtiff's RGBA reader scales, Pillow clips"
    if tags.get(262) in (5, 8, 9, 10):
        return "CMYK or CIE Lab: colour conversions differ"
    if tags.get(338):
        return "extra (alpha) samples: libtiff's RGBA reader premultiplies, Pillow keeps colour"
    if tags.get(274, 1) > 4:
        return "orientation 5-8: libtiff's RGBA reader does not transpose"
    return ""


def reference(path, fmt):
    if fmt == "pcd":
        # The colour formulas differ from Pillow's: compare likeness, the mean of each channel.
        with Image.open(path) as im:
            means = [round(sum(band.getdata()) / (im.width * im.height)) for band in im.convert("RGB").split()]
        return "mean:" + ",".join(map(str, means)), "Photo CD: likeness only"
    table = png_gamma_table(path.read_bytes()) if fmt == "png" else None
    try:
        with Image.open(path) as im:
            im.load()
            if im.mode == "P" and max(im.getdata()) >= png_palette_entries(path.read_bytes()):
                return "-", "index beyond the palette: the converter reads it as black"
            if fmt == "tiff" and tiff_model_difference(im):
                return "-", tiff_model_difference(im)
            palette = im.mode in ("P", "PA")
            rgb = im.convert("RGB")
            # The converter keeps a palette's colours as the file holds them: gamma corrects only
            # colour and grey samples.
            if table is not None and not palette:
                rgb = rgb.point(table * 3)
    except Exception as error:  # the reference cannot read it: nothing to compare
        return "-", f"Pillow: {type(error).__name__}"
    crc = zlib.crc32(rgb.tobytes())
    return f"{rgb.width}x{rgb.height}:{crc:x}", ""


def main():
    corpus = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "shared" / "corpus")
    with open(corpus / "MANIFEST.tsv", newline="") as manifest:
        rows = list(csv.DictReader(manifest, delimiter="\t"))
    out = csv.writer(sys.stdout, delimiter="\t", lineterminator="\n")
    for row in rows:
        if row["expected"] != "decode":
            continue
        checksum, why = reference(corpus / row["path"], row["format"].rstrip("?"))
        out.writerow([row["path"], checksum, why])


if __name__ == "__main__":
    main()
