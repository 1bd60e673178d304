#!/usr/bin/python3
"""Reads X window dumps (xwd), writes them as PNG and compares their pixels.

  window_pixels.py png DUMP PNG        the dump as a PNG file
  window_pixels.py same DUMP DUMP...   exit 0 when every dump has the first's
                                        size and pixels; else list how they differ
Only the standard library: the X server's 24/32-bit TrueColor dumps are all
that Xvfb gives.
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit(f"{path}: not a 24/32-bit ZPixmap dump")
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(width):
            chunk = line[x * step:(x + 1) * step]
            value = int.from_bytes(chunk, "little" if byte_order == 0 else "big")
            for mask in (red_mask, green_mask, blue_mask):
                shift = (mask & -mask).bit_length() - 1
                row.append((value & mask) >> shift)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 4 and argv[1] == "png":
        write_png(argv[3], *read_xwd(argv[2]))
        return 0
    if len(argv) >= 4 and argv[1] == "same":
        first = read_xwd(argv[2])
        status = 0
        for path in argv[3:]:
            other = read_xwd(path)
            if other[:2] != first[:2]:
                print(f"{path}: {other[0]}x{other[1]}, {argv[2]}: {first[0]}x{first[1]}")
                status = 1
                continue
            differing = [(x, y) for y in range(first[1]) for x in range(first[0])
                         if first[2][y][3 * x:3 * x + 3] != other[2][y][3 * x:3 * x + 3]]
            if differing:
                xs = [x for x, _ in differing]
                ys = [y for _, y in differing]
                print(f"{path}: {len(differing)} pixels differ from {argv[2]}, within "
                      f"x {min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}")
                status = 1
            else:
                print(f"{path}: {first[0]}x{first[1]}, every pixel as {argv[2]}")
        return status
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
