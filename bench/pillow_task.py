# The sharp task with Pillow: every JPEG given fitted into WIDTHxHEIGHT with Lanczos-3 and written
# as a q80 JPEG (optimised Huffman tables) of the same base name into OUTPUT_FOLDER. PROCESSES
# worker processes take the files in turn (1: this process alone). The decode asks for the least
# reduced libjpeg scale that keeps the fitted size (Pillow's draft), as the other programs of the
# task do; nothing is turned upright and no tags are kept.
#
# Usage: python3 pillow_task.py PROCESSES WIDTHxHEIGHT OUTPUT_FOLDER SOURCE...
import multiprocessing
import os
import sys

from PIL import Image


def fitted(width, height, box_width, box_height):
    if width * box_height > height * box_width:
        return box_width, max(1, round(height * box_width / width))
    return max(1, round(width * box_height / height)), box_height


def convert(job):
    source, folder, box = job
    with Image.open(source) as picture:
        size = fitted(picture.width, picture.height, *box)
        picture.draft("RGB", size)
        out = picture.convert("RGB").resize(size, Image.LANCZOS)
    base = os.path.splitext(os.path.basename(source))[0]
    out.save(os.path.join(folder, base + ".jpg"), quality=80, optimize=True)


def main():
    processes = int(sys.argv[1])
    box = tuple(int(v) for v in sys.argv[2].split("x"))
    jobs = [(source, sys.argv[3], box) for source in sys.argv[4:]]
    if processes == 1:
        for job in jobs:
            convert(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            for _ in pool.imap_unordered(convert, jobs):
                pass


if __name__ == "__main__":
    main()
