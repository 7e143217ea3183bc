#!/usr/bin/env python3
"""Draws the Kestrova mark and writes the icon files under icons/.

The mark: a white "K" on a teal rounded square with transparent corners.
Run from the project root; the outputs are committed, so the build needs no
image tools:
  icons/32x32.rgba     raw 32x32 RGBA (straight alpha, rows top to bottom),
                       compiled into the app as its default window icon
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png,
  icons/icon.icns, icons/icon.ico
"""
import math
import struct
import zlib

SAMPLES = 4  # supersampling per axis for smooth edges


def rounded_square(x, y):
    # Signed distance to a square of side 30/32 with corner radius 7/32.
    half, radius = 15 / 32, 7 / 32
    qx = abs(x - 0.5) - (half - radius)
    qy = abs(y - 0.5) - (half - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def segment(x, y, ax, ay, bx, by):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - t * dx, py - t * dy)


def letter(x, y):
    # Distance to the strokes of the "K" (stem, upper arm, lower leg).
    stroke = 2.4 / 32
    stem = segment(x, y, 11 / 32, 8.5 / 32, 11 / 32, 23.5 / 32)
    arm = segment(x, y, 12 / 32, 17 / 32, 22 / 32, 8 / 32)
    leg = segment(x, y, 15 / 32, 14.5 / 32, 22 / 32, 23.5 / 32)
    return min(stem, arm, leg) - stroke


def pixel(size, px, py):
    coverage_shape = coverage_mark = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if rounded_square(x, y) <= 0:
                coverage_shape += 1
                if letter(x, y) <= 0:
                    coverage_mark += 1
    n = SAMPLES * SAMPLES
    alpha = coverage_shape / n
    if alpha == 0:
        return (0, 0, 0, 0)
    mark = coverage_mark / coverage_shape
    t = py / max(size - 1, 1)  # vertical gradient, light at the top
    top, bottom = (20, 184, 166), (15, 118, 110)
    base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
    rgb = [round(base[i] + (255 - base[i]) * mark) for i in range(3)]
    return (*rgb, round(alpha * 255))


def rgba(size):
    out = bytearray()
    for py in range(size):
        for px in range(size):
            out += bytes(pixel(size, px, py))
    return bytes(out)


def png(size, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + data[y * size * 4:(y + 1) * size * 4] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def icns(entries):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, blobs = b"", b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return header + directory + blobs


def main():
    images = {size: rgba(size) for size in (32, 128, 256)}
    pngs = {size: png(size, data) for size, data in images.items()}
    files = {
        "icons/32x32.rgba": images[32],
        "icons/32x32.png": pngs[32],
        "icons/128x128.png": pngs[128],
        "icons/128x128@2x.png": pngs[256],
        "icons/icon.icns": icns([(b"ic07", pngs[128]), (b"ic08", pngs[256])]),
        "icons/icon.ico": ico([(32, pngs[32]), (256, pngs[256])]),
    }
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
