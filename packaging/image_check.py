#!/usr/bin/env python3
"""Checks on the pictures of the desktop release, for packaging/check-package.sh.

  image_check.py png-size FILE WIDTH HEIGHT   FILE is a PNG of that size
  image_check.py screenshots METAINFO DIR     every screenshot the metainfo names is in DIR, as a
                                              PNG of the size the metainfo gives
  image_check.py drawn FILE.xwd               the window picture (xwd's ZPixmap dump) shows a
                                              drawn screen: many colours, none covering almost
                                              all of it (a window that was never painted is one
                                              colour)

Exit status 0 when the check holds, 1 with a message on standard error when it does not.
"""
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from urllib.parse import urlparse

# A drawn screen has its gradient, pictures and anti-aliased text: hundreds of colours.
MIN_COLOURS = 16
MAX_SHARE_OF_ONE_COLOUR = 0.9


def fail(message):
    print(f"image_check: {message}", file=sys.stderr)
    return 1


def png_size(path):
    """(width, height) from the PNG's IHDR chunk, or None when the file is not a PNG."""
    data = Path(path).read_bytes()[:24]
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_png_size(path, width, height):
    size = png_size(path)
    if size is None:
        return fail(f"{path} is not a PNG")
    if size != (int(width), int(height)):
        return fail(f"{path} is {size[0]} x {size[1]}, not {width} x {height}")
    return 0


def check_screenshots(metainfo, folder):
    images = ET.parse(metainfo).getroot().findall("./screenshots/screenshot/image")
    if not images:
        return fail(f"{metainfo} names no screenshot")
    for image in images:
        name = Path(urlparse(image.text.strip()).path).name
        path = Path(folder) / name
        if not path.is_file():
            return fail(f"{name}, named in {metainfo}, is not drawn by tools/screenshots.sh")
        if check_png_size(path, image.get("width"), image.get("height")) != 0:
            return 1
    return 0


def xwd_pixels(path):
    """The pixel values of an xwd ZPixmap dump, each as the bytes of one pixel."""
    data = Path(path).read_bytes()
    # The header is 25 big-endian 32-bit fields; the window name follows up to header_size.
    fields = struct.unpack(">25I", data[:100])
    header_size, pixmap_format = fields[0], fields[2]
    width, height = fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    if pixmap_format != 2 or bits_per_pixel % 8 != 0:
        raise ValueError(f"format {pixmap_format} at {bits_per_pixel} bits a pixel")
    start = header_size + 12 * ncolors  # past the colour map (12 bytes an entry)
    step = bits_per_pixel // 8
    pixels = []
    for y in range(height):
        row = data[start + y * bytes_per_line : start + y * bytes_per_line + width * step]
        if len(row) < width * step:
            raise ValueError("the picture ends early")
        pixels.extend(row[x : x + step] for x in range(0, width * step, step))
    return width, height, pixels


def check_drawn(path):
    try:
        width, height, pixels = xwd_pixels(path)
    except (ValueError, struct.error) as error:
        return fail(f"{path}: not a picture xwd wrote: {error}")
    if not pixels:
        return fail(f"{path} is empty")
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    share = max(counts.values()) / len(pixels)
    if len(counts) < MIN_COLOURS or share > MAX_SHARE_OF_ONE_COLOUR:
        return fail(
            f"{path}: {width} x {height} with {len(counts)} colours, the commonest on "
            f"{share:.0%} of it: the window shows no drawn screen"
        )
    print(f"{path}: {width} x {height}, {len(counts)} colours, the commonest on {share:.0%}")
    return 0


def main(args):
    checks = {"png-size": (check_png_size, 3), "screenshots": (check_screenshots, 2),
              "drawn": (check_drawn, 1)}
    if not args or args[0] not in checks or len(args) - 1 != checks[args[0]][1]:
        return fail("usage: image_check.py png-size FILE W H | screenshots METAINFO DIR | drawn FILE")
    check, _ = checks[args[0]]
    return check(*args[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
