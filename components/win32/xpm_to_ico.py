"""Writes a program's XPM picture as a Windows icon of 16 colours: xpm_to_ico.py IN.xpm OUT.ico"""

import re
import struct
import sys


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="utf-8").read())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    colours = {}
    for entry in strings[1:1 + ncolors]:
        key, spec = entry[:cpp], entry[cpp:].split()
        value = spec[spec.index("c") + 1]
        colours[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    rows = strings[1 + ncolors:1 + ncolors + height]
    pixels = [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)] for row in rows]
    return width, height, pixels


def icon(width, height, pixels):
    palette = sorted({p for row in pixels for p in row if p is not None})
    if len(palette) > 16:
        sys.exit("more than 16 colours")
    palette += [0] * (16 - len(palette))
    index = {rgb: i for i, rgb in enumerate(palette)}
    xor_row = (width * 4 + 31) // 32 * 4
    and_row = (width + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        nibbles = [0 if p is None else index[p] for p in row]
        line = bytearray((nibbles[x] << 4) | (nibbles[x + 1] if x + 1 < width else 0) for x in range(0, width, 2))
        xor += line + bytes(xor_row - len(line))
        bits = bytearray(and_row)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    colours = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for rgb in palette)
    image = header + colours + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(icon(*read_xpm(sys.argv[1])))
