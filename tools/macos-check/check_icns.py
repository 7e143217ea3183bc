#!/usr/bin/env python3
"""Checks the structure of an Apple icon file (.icns): the 'icns' magic, a
total length equal to the file's size, elements that each fit, and PNG
images that decode to the size their type code names.

    check_icns.py FILE [--self-test]

--self-test checks FILE first, then that corrupted copies of it are rejected.
"""
import argparse
import math
import re
import struct
import sys
import zlib

# Element types that hold a PNG (or JPEG 2000) image, and the pixel size each names.
IMAGE_SIZES = {
    b"icp4": 16, b"icp5": 32, b"icp6": 64, b"ic07": 128, b"ic08": 256, b"ic09": 512,
    b"ic10": 1024, b"ic11": 32, b"ic12": 64, b"ic13": 256, b"ic14": 512,
}
TABLE_OF_CONTENTS = b"TOC "
VERSION = b"icnV"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HEADER = 8


class Rejected(Exception):
    pass


def png_size(data):
    """The (width, height) of a PNG, after checking every chunk's CRC and
    decompressing its image data to the length its header implies."""
    if not data.startswith(PNG_SIGNATURE):
        raise Rejected("not a PNG")
    offset = len(PNG_SIGNATURE)
    header = None
    compressed = b""
    while True:
        if offset + 12 > len(data):
            raise Rejected("PNG ends inside a chunk")
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        crc = data[offset + 8 + length:offset + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise Rejected(f"PNG chunk {kind.decode('latin-1')!r} is damaged (length or CRC)")
        offset += 12 + length
        if header is None:
            if kind != b"IHDR" or length != 13:
                raise Rejected("PNG does not start with its header")
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if channels is None or depth not in (1, 2, 4, 8, 16) or interlace not in (0, 1):
        raise Rejected("PNG header is invalid")
    try:
        pixels = zlib.decompress(compressed)
    except zlib.error as error:
        raise Rejected(f"PNG image data does not decompress: {error}") from error
    passes = [(0, 0, 1, 1)] if interlace == 0 else [
        (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    expected = 0
    for x0, y0, dx, dy in passes:
        columns = math.ceil((width - x0) / dx) if width > x0 else 0
        rows = math.ceil((height - y0) / dy) if height > y0 else 0
        if columns and rows:
            expected += rows * (1 + math.ceil(columns * channels * depth / 8))
    if len(pixels) != expected:
        raise Rejected(f"PNG image data holds {len(pixels)} bytes, {width}x{height} needs {expected}")
    return width, height


def check(data):
    """The element types found, in order."""
    if len(data) < HEADER or data[:4] != b"icns":
        raise Rejected("not an icns file (no 'icns' magic)")
    (total,) = struct.unpack(">I", data[4:8])
    if total != len(data):
        raise Rejected(f"header length {total} differs from the file's {len(data)} bytes")
    types = []
    offset = HEADER
    while offset < total:
        if offset + HEADER > total:
            raise Rejected(f"element header at {offset} runs past the end")
        kind, length = struct.unpack(">4sI", data[offset:offset + HEADER])
        name = kind.decode("latin-1")
        if length < HEADER or offset + length > total:
            raise Rejected(f"element {name!r} at {offset} with length {length} runs past the end")
        body = data[offset + HEADER:offset + length]
        if kind in IMAGE_SIZES:
            width, height = png_size(body)
            size = IMAGE_SIZES[kind]
            if (width, height) != (size, size):
                raise Rejected(f"element {name!r} holds a {width}x{height} image; its type means {size}x{size}")
        elif kind == VERSION:
            if length != HEADER + 4:
                raise Rejected("element 'icnV' must hold 4 bytes")
        elif kind != TABLE_OF_CONTENTS:
            raise Rejected(f"element type {name!r} is not one this check knows")
        types.append(kind)
        offset += length
    if not any(kind in IMAGE_SIZES for kind in types):
        raise Rejected("no image element")
    if TABLE_OF_CONTENTS in types:
        check_table_of_contents(data, types)
    return types


def check_table_of_contents(data, types):
    """A 'TOC ' lists every other element's type and length, in order."""
    listed = []
    offset = HEADER
    while offset < len(data):
        kind, length = struct.unpack(">4sI", data[offset:offset + HEADER])
        if kind == TABLE_OF_CONTENTS:
            body = data[offset + HEADER:offset + length]
            toc = [struct.unpack(">4sI", body[i:i + 8]) for i in range(0, len(body) - len(body) % 8, 8)]
        else:
            listed.append((kind, length))
        offset += length
    if toc != listed:
        raise Rejected("element 'TOC ' does not match the elements")


def corrupted_copies(data):
    """(what is wrong, a pattern of the reason it must be rejected for, the broken bytes)."""
    yield "another magic", "no 'icns' magic", b"icnz" + data[4:]
    yield ("a header length one too large", "header length",
           data[:4] + struct.pack(">I", len(data) + 1) + data[8:])
    yield ("the last bytes cut off", "runs past the end",
           data[:4] + struct.pack(">I", len(data) - 5) + data[8:-5])
    first_kind = data[8:12]
    yield ("the first element longer than the file", "runs past the end",
           data[:12] + struct.pack(">I", len(data)) + data[16:])
    other = next(kind for kind, size in IMAGE_SIZES.items() if size != IMAGE_SIZES.get(first_kind))
    yield "the first image under a type of another size", "its type means", data[:8] + other + data[12:]
    flipped = bytearray(data)
    flipped[data.find(b"IDAT", 16) + 8] ^= 0xFF
    yield "a damaged byte in an image", "damaged|does not decompress", bytes(flipped)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    with open(args.file, "rb") as f:
        data = f.read()
    try:
        types = check(data)
    except Rejected as error:
        print(f"{args.file}: {error}", file=sys.stderr)
        return 1
    print(f"{args.file}: valid ({', '.join(kind.decode('latin-1') for kind in types)})")
    if not args.self_test:
        return 0
    failures = 0
    copies = list(corrupted_copies(data))
    for name, reason, broken in copies:
        try:
            check(broken)
            print(f"self-test: an icns with {name} was accepted", file=sys.stderr)
            failures += 1
        except Rejected as error:
            if not re.search(reason, str(error)):
                print(f"self-test: an icns with {name} was rejected for another reason: {error}", file=sys.stderr)
                failures += 1
    if failures:
        return 1
    print(f"{args.file}: each of {len(copies)} corrupted copies rejected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
