#!/usr/bin/env python3
"""Writes the hostile images kept here (and as fuzz seeds) byte for byte.

Each is small and claims, or costs, far more than a captcha:
  tiff-duplicate-size    width and length each given twice: first 30000 x 24000
                         (what libtiff keeps), then 16 x 16.
  tiff-long8-size        big-endian, width and length of type LONG8: 21000 x 21000.
  jpeg-repeated-scan     a 1024 x 1024 progressive JPEG whose last scan is repeated
                         300 times (the test builds the 10,000-scan one itself).

Run from anywhere: python3 make_hostile_images.py [output folder]
"""
import ctypes
import ctypes.util
import os
import struct
import sys

SHORT, LONG, LONG8 = 3, 4, 16


def tiff(order, entries, pixels=b"\x80" * 16):
    """A one-strip, 8-bit grey TIFF; entries are (tag, type, value)."""
    end = "<" if order == "II" else ">"
    count = len(entries)
    ifd_end = 8 + 2 + 12 * count + 4
    extra = b""
    body = struct.pack(end + "H", count)
    strip_offset = ifd_end  # filled in below, after any LONG8 values
    longs8 = [e for e in entries if e[1] == LONG8]
    strip_offset += 8 * len(longs8)
    for tag, kind, value in entries:
        if value is None:  # StripOffsets
            value, kind = strip_offset, LONG
        if kind == SHORT:
            field = struct.pack(end + "HH", value, 0)
        elif kind == LONG:
            field = struct.pack(end + "I", value)
        else:  # LONG8 does not fit the entry: it lies after the directory
            field = struct.pack(end + "I", ifd_end + len(extra))
            extra += struct.pack(end + "Q", value)
        body += struct.pack(end + "HHI", tag, kind, 1) + field
    body += struct.pack(end + "I", 0)
    header = order.encode() + struct.pack(end + "HI", 42, 8)
    return header + body + extra + pixels


def grey_strip_tags(width_entries, length_entries):
    return (width_entries + length_entries +
            [(258, SHORT, 8), (259, SHORT, 1), (262, SHORT, 1), (273, LONG, None),
             (277, SHORT, 1), (278, LONG, 1), (279, LONG, 16)])


def progressive_jpeg(width, height):
    gd = ctypes.CDLL(ctypes.util.find_library("gd") or "libgd.so.3")
    gd.gdImageCreateTrueColor.restype = ctypes.c_void_p
    gd.gdImageJpegPtr.restype = ctypes.c_void_p
    gd.gdImageJpegPtr.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_int]
    gd.gdImageInterlace.argtypes = [ctypes.c_void_p, ctypes.c_int]
    gd.gdImageDestroy.argtypes = [ctypes.c_void_p]
    gd.gdFree.argtypes = [ctypes.c_void_p]
    image = gd.gdImageCreateTrueColor(width, height)
    if not image:
        raise SystemExit("libgd could not create the picture")
    gd.gdImageInterlace(image, 1)  # libgd writes an interlaced JPEG as progressive
    size = ctypes.c_int(0)
    data = gd.gdImageJpegPtr(image, ctypes.byref(size), 75)
    gd.gdImageDestroy(image)
    if not data:
        raise SystemExit("libgd could not encode the picture")
    jpeg = ctypes.string_at(data, size.value)
    gd.gdFree(data)
    return jpeg


def repeat_last_scan(jpeg, times):
    """Repeats the last scan (its tables, SOS header and data) before EOI."""
    assert jpeg.endswith(b"\xff\xd9")
    last_sos = jpeg.rfind(b"\xff\xda")
    # Take the Huffman table the scan uses along with it, when it has its own.
    start = jpeg.rfind(b"\xff\xc4", 0, last_sos)
    scan = jpeg[start:-2] if start > jpeg.rfind(b"\xff\xda", 0, last_sos) else jpeg[last_sos:-2]
    return jpeg[:-2] + scan * times + b"\xff\xd9"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        "tiff-duplicate-size": tiff("II", grey_strip_tags(
            [(256, LONG, 30000), (256, LONG, 16)], [(257, LONG, 24000), (257, SHORT, 16)])),
        "tiff-long8-size": tiff("MM", grey_strip_tags(
            [(256, LONG8, 21000)], [(257, LONG8, 21000)])),
        "jpeg-repeated-scan": repeat_last_scan(progressive_jpeg(1024, 1024), 300),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
