#!/usr/bin/python3
"""Writes the small hostile inputs of tests/data/converter/crashers/, byte by byte (no imaging
library needed). Each must end in a clean refusal or a bounded decode.

Usage: scripts/make-crashers.py [DIR]   (default: tests/data/converter/crashers)
"""
import struct
import sys
from pathlib import Path


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def progressive_jpeg(scans):
    """An 8 x 8 grey progressive JPEG whose one block's DC is sent again in every scan."""
    out = b"\xFF\xD8"
    out += segment(0xDB, b"\x00" + b"\x01" * 64)                      # quantisation table 0
    out += segment(0xC2, struct.pack(">BHHB", 8, 8, 8, 1) + b"\x01\x11\x00")  # SOF2
    out += segment(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")  # DC table: '0' -> 0
    scan = segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x7F"       # DC first, diff 0
    return out + scan * scans + b"\xFF\xD9"


def pcx_8_planes_1_bit():
    """16 x 2 pixels in 8 planes of 1 bit: a layout the reader does not decode."""
    header = bytearray(128)
    header[0:4] = b"\x0A\x05\x01\x01"                   # maker, version, RLE, 1 bit per plane
    header[8:12] = struct.pack("<HH", 15, 1)            # Xmax, Ymax
    header[65] = 8                                       # planes
    header[66:68] = struct.pack("<H", 2)                # bytes per line per plane
    data = bytes(range(0, 64, 2))                        # 2 lines x 8 planes x 2 bytes, literals
    return bytes(header) + data + b"\x0C" + bytes(768)


def bmp_huge():
    """A 58-byte 24-bit BMP claiming 100000 x 100000 pixels."""
    info = struct.pack("<IiiHHIIiiII", 40, 100000, 100000, 1, 24, 0, 0, 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + info + b"\x00" * 4


def tiff_huge():
    """A little-endian grey TIFF claiming 100000 x 100000 pixels in one 16-byte strip."""
    entries = [  # tag, type (3 short, 4 long), value
        (256, 4, 100000), (257, 4, 100000), (258, 3, 8), (259, 3, 1), (262, 3, 1),
        (273, 4, 0), (277, 3, 1), (278, 4, 100000), (279, 4, 16),
    ]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        value = data_at if tag == 273 else value
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, 1) + packed
    return b"II*\x00" + struct.pack("<I", ifd_at) + ifd + b"\x00" * 4 + bytes(range(16))


def bmp(info_size, width, height, bits, compression, extra=b"", data=b"", offset=None,
        colours=0):
    """A BMP from its header fields; extra (masks, palette) goes between header and data."""
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression, len(data),
                       0, 0, colours, 0)
    info = info.ljust(info_size, b"\x00")
    at = 14 + len(info) + len(extra) if offset is None else offset
    return (b"BM" + struct.pack("<IHHI", 14 + len(info) + len(extra) + len(data), 0, 0, at) +
            info + extra + data)


def gif(screen, frame, lzw, colours=2):
    """A GIF89a with a global map of colours entries and one frame of the given LZW bytes."""
    size_bits = (colours - 1).bit_length() - 1
    out = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80 | size_bits, 0, 0)
    out += bytes(range(3 * colours))
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, frame[0], frame[1], 0)
    out += b"\x02" + bytes([len(lzw)]) + lzw + b"\x00\x3B"
    return out


def webp_huge_canvas():
    """An extended WebP claiming a 2^24 x 2^24 canvas over a 1 x 1 lossless picture."""
    vp8l = b"\x2F\x00\x00\x00\x00" + b"\x00" * 3              # 1 x 1, no alpha, truncated data
    vp8x = struct.pack("<I", 0) + b"\xFF\xFF\xFF" * 2             # flags, canvas - 1 (24 bits each)
    body = b"WEBP" + b"VP8X" + struct.pack("<I", len(vp8x)) + vp8x
    body += b"VP8L" + struct.pack("<I", len(vp8l)) + vp8l
    return b"RIFF" + struct.pack("<I", len(body)) + body


def webp_riff_beyond_file():
    """A RIFF header claiming 4 GiB for a 30-byte file."""
    return b"RIFF\xF0\xFF\xFF\xFF" + b"WEBPVP8L" + struct.pack("<I", 10) + b"\x2F" + b"\xFF" * 9


def box(kind, payload, full=None):
    head = b"" if full is None else struct.pack(">I", full)      # version and flags
    return struct.pack(">I", 8 + len(head) + len(payload)) + kind + head + payload


def heif_huge(width, height):
    """A HEIC whose one HEVC item claims width x height pixels (ispe) over 8 bytes of data."""
    ftyp = box(b"ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")
    hdlr = box(b"hdlr", struct.pack(">I", 0) + b"pict" + bytes(12) + b"\x00", 0)
    pitm = box(b"pitm", struct.pack(">H", 1), 0)
    infe = box(b"infe", struct.pack(">HH", 1, 0) + b"hvc1" + b"\x00", 2 << 24)
    iinf = box(b"iinf", struct.pack(">H", 1) + infe, 0)
    hvcc = box(b"hvcC", bytes([1, 1, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 0x5A, 0xF0, 0, 0xFC,
                               0xFD, 0xF8, 0xF8, 0, 0, 0x0F, 0]))
    ispe = box(b"ispe", struct.pack(">II", width, height), 0)
    ipco = box(b"ipco", hvcc + ispe)
    ipma = box(b"ipma", struct.pack(">IHB", 1, 1, 2) + bytes([0x81, 0x02]), 0)
    iprp = box(b"iprp", ipco + ipma)
    def meta_with(offset):
        iloc = box(b"iloc", bytes([0x44, 0x00]) + struct.pack(">HHHHII", 1, 1, 0, 1, offset, 8), 0)
        return box(b"meta", hdlr + pitm + iinf + iloc + iprp, 0)
    offset = len(ftyp) + len(meta_with(0)) + 8
    return ftyp + meta_with(offset) + box(b"mdat", bytes(8))


def heif_iloc_walk(grids, fillers):
    """A HEIC whose meta box lists `grids` grid items and, before them in its iloc box, `fillers`
    items of 65,535 extents each whose offset and length fields take no bytes; every grid's
    description (a 64 x 64 canvas of one tile) lies in the idat box. A walk that reads the iloc
    box again for each grid, and steps through extents that consume nothing, loops
    grids x fillers x 65,535 times."""
    ftyp = box(b"ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")
    hdlr = box(b"hdlr", struct.pack(">I", 0) + b"pict" + bytes(12) + b"\x00", 0)
    pitm = box(b"pitm", struct.pack(">H", 1), 0)
    infe = b"".join(box(b"infe", struct.pack(">HH", i, 0) + b"grid" + b"\x00", 2 << 24)
                    for i in range(1, grids + 1))
    iinf = box(b"iinf", struct.pack(">H", grids) + infe, 0)
    # version 1: no offset, length, base offset or index fields; each entry names its item,
    # its construction method, its data reference and its extent count.
    entries = b"".join(struct.pack(">HHHH", 40000 + i, 0, 0, 0xFFFF) for i in range(fillers))
    entries += b"".join(struct.pack(">HHHH", i, 1, 0, 1) for i in range(1, grids + 1))
    iloc = box(b"iloc", bytes([0x00, 0x00]) + struct.pack(">H", fillers + grids) + entries,
               1 << 24)
    ispe = box(b"ispe", struct.pack(">II", 64, 64), 0)
    iprp = box(b"iprp", box(b"ipco", ispe))
    idat = box(b"idat", bytes([0, 0, 0, 0]) + struct.pack(">HH", 64, 64) + bytes(10))
    return ftyp + box(b"meta", hdlr + pitm + iinf + iloc + iprp + idat, 0)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else
                  Path(__file__).resolve().parents[1] / "tests/data/converter/crashers")
    many = progressive_jpeg(1200)
    files = {
        "jpeg-1200-progressive-scans.jpg": many,
        "jpeg-progressive-truncated.jpg": progressive_jpeg(40)[:403],
        "pcx-8-planes-of-1-bit.pcx": pcx_8_planes_1_bit(),
        "bmp-claims-100000-squared.bmp": bmp_huge(),
        "tiff-claims-100000-squared.tif": tiff_huge(),
        # Run lengths claiming a picture past the pixel limit, and runs and deltas past every
        # edge of a small one, the data ending inside an absolute run.
        "bmp-rle8-claims-100000-squared.bmp":
            bmp(40, 100000, 100000, 8, 1, bytes(1024), b"\xFF\x01\x00\x01"),
        "bmp-rle4-runs-past-every-edge.bmp":
            bmp(40, 4, 4, 4, 2, bytes(64),
                b"\xFF\x12\x00\x02\xFF\xFF\xFF\x34\x00\x00\x00\xFF\x56"),
        # Bit fields named but missing, and a palette count far beyond what the file holds.
        "bmp-bitfields-masks-missing.bmp": bmp(40, 2, 2, 32, 3, b"", bytes(16)),
        "bmp-palette-claims-4g-colours.bmp": bmp(40, 2, 2, 8, 0, bytes(8), bytes(8),
                                                 colours=0xFFFFFFFF),
        # A screen and a frame past the pixel limit, and an LZW code beyond the table.
        "gif-screen-65535-squared.gif": gif((65535, 65535), (1, 1), b"\x44\x01"),
        "gif-frame-65535-squared-on-2x2.gif": gif((2, 2), (65535, 65535), b"\x44\x01"),
        "gif-lzw-code-past-the-table.gif": gif((2, 2), (2, 2), b"\x3C\xFF"),
        "webp-vp8x-claims-16m-squared.webp": webp_huge_canvas(),
        "webp-riff-claims-4gb.webp": webp_riff_beyond_file(),
        "heif-claims-100000-squared.heic": heif_huge(100000, 100000),
        "heif-claims-16384-by-16385.heic": heif_huge(16384, 16385),
        "heif-iloc-walk-of-10-to-the-11-steps.heic": heif_iloc_walk(1500, 3500),
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
