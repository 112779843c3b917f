"""Writes a program's XPM picture as a Windows icon of 16 colours, in every size Windows asks for:
xpm_to_ico.py IN.xpm OUT.ico

Windows takes the small icon (title bar, 16 at 100 %, 20, 24, 32 at 200 %), the large one (taskbar and
Alt+Tab, 32 to 64) and Explorer's (up to 256) from the file, and stretches any size it lacks, which
blurs a 16-colour drawing. Each size is made from the one picture by the same rule: a pixel of the
icon takes the colour that covers most of its area in the picture, a tie going to an opaque colour,
then to the darker one. At whole factors (64, 256) that is each pixel repeated; at 48 (1.5 times)
and 40 every second or fourth pixel is doubled; at 16 each 2 x 2 block becomes its main colour,
where a tie keeps the drawing's thin dark lines on both sides rather than dropping every other one.
"""

import re
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="utf-8").read())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    colours = {}
    for entry in strings[1:1 + ncolors]:
        key, spec = entry[:cpp], entry[cpp:].split()
        value = spec[spec.index("c") + 1]
        colours[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    rows = strings[1 + ncolors:1 + ncolors + height]
    return [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)] for row in rows]


def darkness(rgb):
    return -(299 * (rgb >> 16) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF))


def spans(source, size):
    """For each pixel of a row of `size`, the source pixels it covers and by how much (in 1/size units)."""
    out = []
    for x in range(size):
        begin, end = x * source, (x + 1) * source
        out.append([(s, min(end, (s + 1) * size) - max(begin, s * size))
                    for s in range(begin // size, (end - 1) // size + 1)])
    return out


def resample(pixels, size):
    height, width = len(pixels), len(pixels[0])
    columns, rows = spans(width, size), spans(height, size)
    image = []
    for row_span in rows:
        line = []
        for column_span in columns:
            area = {}
            for sy, wy in row_span:
                for sx, wx in column_span:
                    colour = pixels[sy][sx]
                    area[colour] = area.get(colour, 0) + wx * wy
            line.append(max(area, key=lambda c: (area[c], c is not None, c is not None and darkness(c))))
        image.append(line)
    return image


def bitmap(pixels, palette):
    """The classic icon image: a 4-bit DIB of twice the height (colours, then the transparency mask)."""
    size = len(pixels)
    index = {rgb: i for i, rgb in enumerate(palette)}
    xor_row = (size * 4 + 31) // 32 * 4
    and_row = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        nibbles = [0 if p is None else index[p] for p in row]
        line = bytearray((nibbles[x] << 4) | (nibbles[x + 1] if x + 1 < size else 0) for x in range(0, size, 2))
        xor += line + bytes(xor_row - len(line))
        bits = bytearray(and_row)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    colours = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for rgb in palette)
    return header + colours + bytes(xor) + bytes(mask)


def png(pixels, palette):
    """The 256 size as Windows keeps it since Vista: a PNG of the same 16 colours, transparency as a
    seventeenth palette entry being too many for 4 bits, so 8 bits an index. No time or text chunk."""
    size = len(pixels)
    transparent = len(palette)
    raw = b"".join(b"\0" + bytes(transparent if p is None else palette.index(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    plte = b"".join(struct.pack("BBB", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF) for rgb in palette) + b"\0\0\0"
    trns = b"\xff" * transparent + b"\0"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", plte) + chunk(b"tRNS", trns) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def icon(pixels):
    palette = sorted({p for row in pixels for p in row if p is not None})
    if len(palette) > 16:
        sys.exit("more than 16 colours")
    palette += [0] * (16 - len(palette))
    images = [png(resample(pixels, s), palette) if s >= 256 else bitmap(resample(pixels, s), palette)
              for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        colours, bits = (0, 8) if image.startswith(b"\x89PNG") else (16, 4)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(icon(read_xpm(sys.argv[1])))
