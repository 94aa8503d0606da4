#!/usr/bin/env python3
"""Draws the app's file-type icons and placeholder pictures into resources/images.

Standard library only, so that it runs on a fresh machine: shapes are signed distance
functions (negative inside, in pixels), which gives smooth edges with one sample a pixel,
and the pictures are written as PNG files through zlib.

  resources/images/Icons.bundle/<generic type>.png  one per generic type of FileTypes.plist,
                                                    plus generic.png and folder.png
  resources/images/<MIME type>.png                  the types of LABELS, with their label
  resources/images/VideoIconLarge.png, AlbumIconLarge.png, AudioPlayerNoArtwork.png
  resources/images/PlusIcon.png, MinusIcon.png      the speed box's buttons: white signs in a ring
  resources/images/BackArrow.png, Clipboard.png     bar glyphs, drawn as templates (their shape
                                                    counts, the bar tints them)
  resources/images/BrowserIcon.png, favicon.png     a bookmark's row before and while its site's
                                                    icon is fetched: a globe, and a globe on a tile
  resources/images/LockLogo.png, TouchIDIcon.png,   the lock's splash screen: the app's logo and
                   PasscodeIcon.png                 the pictures of its two ways to unlock

An icon is named after its MIME type with every "/" turned into "-" (platform/media/IconBundle.h).
Run it again after changing the list or the drawings, and commit the pictures it makes.
"""

import math
import plistlib
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
IMAGES = ROOT / "resources" / "images"
ICON_BUNDLE = IMAGES / "Icons.bundle"
FILE_TYPES = ROOT / "resources" / "FileTypes.plist"

ICON_SIZE = 64


def hex_colour(text, alpha=1.0):
    value = int(text.lstrip("#"), 16)
    return ((value >> 16) / 255, ((value >> 8) & 0xFF) / 255, (value & 0xFF) / 255, alpha)


WHITE = hex_colour("#FFFFFF")
PAGE_EDGE = hex_colour("#C5CBD3")
PAGE_FOLD = hex_colour("#E3E7EC")

# The colour of each generic type; specific icons take the colour of theirs.
KIND_COLOURS = {
    "image/x-generic": hex_colour("#16A2A0"),
    "audio/x-generic": hex_colour("#9B59B6"),
    "video/x-generic": hex_colour("#E74C3C"),
    "text/x-generic": hex_colour("#7F8C8D"),
    "x-office/document": hex_colour("#2F80ED"),
    "x-office/spreadsheet": hex_colour("#27AE60"),
    "x-office/presentation": hex_colour("#F2994A"),
    "package/x-generic": hex_colour("#B7791F"),
}

# Types common enough to get an icon of their own: a page with a band naming the format.
LABELS = {
    "application/pdf": "PDF",
    "application/zip": "ZIP",
    "application/vnd.rar": "RAR",
    "application/x-7z-compressed": "7Z",
    "audio/mpeg": "MP3",
    "audio/mp4": "M4A",
    "audio/x-wav": "WAV",
    "audio/flac": "FLAC",
    "video/mp4": "MP4",
    "video/quicktime": "MOV",
    "video/x-matroska": "MKV",
    "image/jpeg": "JPG",
    "image/png": "PNG",
    "image/gif": "GIF",
    "text/plain": "TXT",
}

# A 5 x 7 pixel font for the labels, one string a row, "#" set.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
}


# Shapes: functions from a point to its signed distance from the shape's edge.

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return distance


def capsule(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length_squared = dx * dx + dy * dy

    def distance(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length_squared))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - width / 2

    return distance


def polygon(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def distance(x, y):
        nearest = math.inf
        inside = False
        for (ax, ay), (bx, by) in edges:
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            nearest = min(nearest, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (by - ay):
                inside = not inside
        return -nearest if inside else nearest

    return distance


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def intersection(*shapes):
    return lambda x, y: max(shape(x, y) for shape in shapes)


def minus(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def inset(shape, amount):
    return lambda x, y: shape(x, y) + amount


def ring(cx, cy, r, width):
    centre = circle(cx, cy, r)
    return lambda x, y: abs(centre(x, y)) - width / 2


def text(label, left, top, scale):
    """The label in the 5 x 7 font, one square a set pixel, letters one pixel apart."""
    squares = []
    for index, character in enumerate(label):
        rows = GLYPHS[character]
        for row, bits in enumerate(rows):
            for column, bit in enumerate(bits):
                if bit != "#":
                    continue
                x = left + (index * 6 + column) * scale
                y = top + row * scale
                # Squares that touch would leave a faint seam between them: reach into the
                # set neighbour to the right and below.
                right = 0.5 if column + 1 < len(bits) and bits[column + 1] == "#" else 0.0
                below = 0.5 if row + 1 < len(rows) and rows[row + 1][column] == "#" else 0.0
                squares.append(box(x, y, x + scale + right, y + scale + below))
    return union(*squares)


def text_width(label, scale):
    return (len(label) * 6 - 1) * scale


class Canvas:
    """Straight RGBA in floats, painted over with the usual alpha compositing."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [(0.0, 0.0, 0.0, 0.0)] * (width * height)

    def fill(self, shape, paint):
        """Paints `shape` with a colour, or with a function giving the colour of a point."""
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                coverage = min(1.0, max(0.0, 0.5 - shape(px, py)))
                if coverage == 0.0:
                    continue
                r, g, b, a = paint(px, py) if callable(paint) else paint
                a *= coverage
                index = y * self.width + x
                dr, dg, db, da = self.pixels[index]
                out = a + da * (1 - a)
                if out == 0.0:
                    continue
                blend = lambda top, under: (top * a + under * da * (1 - a)) / out
                self.pixels[index] = (blend(r, dr), blend(g, dg), blend(b, db), out)

    def png(self):
        def byte(value):
            return max(0, min(255, round(value * 255)))

        rows = bytearray()
        for y in range(self.height):
            rows.append(0)  # no filter
            for r, g, b, a in self.pixels[y * self.width:(y + 1) * self.width]:
                rows += bytes((byte(r), byte(g), byte(b), byte(a)))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


def vertical_gradient(top_colour, bottom_colour, height):
    def paint(_x, y):
        t = y / height
        return tuple(a + (b - a) * t for a, b in zip(top_colour, bottom_colour))

    return paint


# Type icons: a sheet of paper with its corner folded, and a sign of the kind on it.

PAGE = intersection(box(12, 4, 52, 60, 4), polygon([(12, 4), (40, 4), (52, 16), (52, 60), (12, 60)]))
FOLD = polygon([(40, 4), (40, 16), (52, 16)])


def page():
    canvas = Canvas(ICON_SIZE, ICON_SIZE)
    canvas.fill(PAGE, PAGE_EDGE)
    canvas.fill(inset(PAGE, 1.5), WHITE)
    canvas.fill(FOLD, PAGE_FOLD)
    canvas.fill(minus(inset(FOLD, -1.0), FOLD), PAGE_EDGE)
    return canvas


def lines(ys, last_right=36):
    return union(*[capsule(19, y, last_right if y == ys[-1] else 45, y, 2.5) for y in ys])


def picture_sign():
    return union(polygon([(18, 50), (27, 35), (33, 43), (38, 37), (46, 50)]), circle(39, 28, 3.5))


def note_sign(scale=1.0, dx=0.0, dy=0.0):
    def point(x, y):
        return dx + x * scale, dy + y * scale

    return union(
        circle(*point(24, 47), 4.5 * scale),
        circle(*point(40, 43), 4.5 * scale),
        capsule(*point(27.5, 47), *point(27.5, 27), 2.6 * scale),
        capsule(*point(43.5, 43), *point(43.5, 23), 2.6 * scale),
        polygon([point(26.2, 26), point(44.8, 21.5), point(44.8, 27.5), point(26.2, 32)]),
    )


def play_sign():
    return union(minus(box(17, 25, 47, 53, 4), box(19.5, 27.5, 44.5, 50.5, 2)),
                 polygon([(27, 31), (27, 47), (39, 39)]))


def grid_sign():
    cells = [box(18 + column * 10, 27 + row * 7, 26.5 + column * 10, 32.5 + row * 7, 1)
             for row in range(4) for column in range(3)]
    return union(*cells)


def chart_sign():
    return union(box(19, 40, 25, 51, 1), box(29, 33, 35, 51, 1), box(39, 25, 45, 51, 1),
                 capsule(17, 53, 47, 53, 2))


def zipper_sign():
    teeth = [box(27 if row % 2 == 0 else 32, 6 + row * 4, 32 if row % 2 == 0 else 37, 9 + row * 4)
             for row in range(7)]
    pull = minus(box(26, 34, 38, 50, 3), box(29, 42, 35, 47, 1.5))
    return union(*teeth, pull)


SIGNS = {
    "image/x-generic": picture_sign,
    "audio/x-generic": note_sign,
    "video/x-generic": play_sign,
    "text/x-generic": lambda: lines([26, 32, 38, 44, 50]),
    "x-office/document": lambda: union(box(19, 23, 45, 29, 1.5), lines([35, 41, 47, 53])),
    "x-office/spreadsheet": grid_sign,
    "x-office/presentation": chart_sign,
    "package/x-generic": zipper_sign,
}


def generic_type_icon(generic_type):
    canvas = page()
    canvas.fill(SIGNS[generic_type](), KIND_COLOURS[generic_type])
    return canvas


def labelled_icon(label, colour):
    canvas = page()
    canvas.fill(lines([14, 20, 26]), PAGE_EDGE)
    band = box(6, 34, 50, 52, 3)
    canvas.fill(inset(band, -0.5), hex_colour("#000000", 0.12))
    canvas.fill(band, colour)
    scale = min(2.0, 38 / text_width(label, 1))
    left = 28 - text_width(label, scale) / 2
    canvas.fill(text(label, left, 43 - 3.5 * scale, scale), WHITE)
    return canvas


def blank_icon():
    canvas = page()
    canvas.fill(lines([26, 32, 38]), PAGE_FOLD)
    return canvas


def folder_icon():
    canvas = Canvas(ICON_SIZE, ICON_SIZE)
    back = intersection(box(6, 10, 58, 52, 4), polygon([(6, 10), (26, 10), (31, 16), (58, 16), (58, 52), (6, 52)]))
    canvas.fill(back, hex_colour("#3D7CC9"))
    canvas.fill(box(9, 19, 55, 30, 2), WHITE)
    canvas.fill(box(6, 23, 58, 54, 4), vertical_gradient(hex_colour("#6AAAE8"), hex_colour("#4A90D9"), 54))
    return canvas


# The large pictures.

def video_placeholder(size=256):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size, 28), vertical_gradient(hex_colour("#3A3F47"), hex_colour("#16181C"), size))
    hole = hex_colour("#FFFFFF", 0.18)
    for index in range(8):
        x = 18 + index * 30
        canvas.fill(box(x, 14, x + 14, 30, 3), hole)
        canvas.fill(box(x, size - 30, x + 14, size - 14, 3), hole)
    centre = size / 2
    canvas.fill(circle(centre, centre, 62), hex_colour("#FFFFFF", 0.14))
    canvas.fill(polygon([(centre - 22, centre - 36), (centre - 22, centre + 36), (centre + 40, centre)]), WHITE)
    return canvas


def album_placeholder(size=256):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size, 28), vertical_gradient(hex_colour("#6B5A9E"), hex_colour("#2E2547"), size))
    centre = size / 2
    canvas.fill(circle(centre, centre, 104), hex_colour("#121214"))
    for radius in range(48, 100, 9):
        canvas.fill(ring(centre, centre, radius, 1.2), hex_colour("#FFFFFF", 0.09))
    canvas.fill(circle(centre, centre, 38), KIND_COLOURS["audio/x-generic"])
    canvas.fill(note_sign(1.1, centre - 34 * 1.1, centre - 36 * 1.1), WHITE)
    return canvas


def no_artwork_placeholder(size=300):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size), vertical_gradient(hex_colour("#44474F"), hex_colour("#23252A"), size))
    scale = size / 64 * 0.9
    offset = (size - 64 * scale) / 2
    canvas.fill(note_sign(scale, offset - 1.5 * scale, offset - 2 * scale), hex_colour("#FFFFFF", 0.28))
    return canvas


def playlist_icon(size=64):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size, 10), vertical_gradient(hex_colour("#8E6FD1"), hex_colour("#4B3A7A"), size))
    canvas.fill(lines_between([16, 24, 32], 10, 34), hex_colour("#FFFFFF", 0.85))
    canvas.fill(note_sign(0.55, 28, 26), WHITE)
    return canvas


# The audio player's controls.

PLAYER_BLUE = hex_colour("#007AFF")
PLAYER_GREY = hex_colour("#9A9EA6")


def playlist_toggle():
    canvas = Canvas(30, 30)
    for y in (8, 15, 22):
        canvas.fill(circle(6, y, 2), PLAYER_BLUE)
        canvas.fill(capsule(11, y, 26, y, 2.4), PLAYER_BLUE)
    return canvas


def shuffle_glyph(colour):
    canvas = Canvas(30, 30)
    canvas.fill(union(capsule(4, 9, 11, 9, 2.4), capsule(11, 9, 19, 21, 2.4), capsule(19, 21, 23, 21, 2.4),
                      capsule(4, 21, 11, 21, 2.4), capsule(11, 21, 19, 9, 2.4), capsule(19, 9, 23, 9, 2.4)), colour)
    for y in (9, 21):
        canvas.fill(polygon([(22, y - 4.5), (28, y), (22, y + 4.5)]), colour)
    return canvas


def repeat_glyph(colour, one=False):
    canvas = Canvas(30, 30)
    loop = minus(box(4, 7, 26, 23, 6), box(6.4, 9.4, 23.6, 20.6, 4))
    canvas.fill(minus(loop, box(11, 4, 16, 12)), colour)
    canvas.fill(polygon([(11, 3), (17, 8.2), (11, 13.4)]), colour)
    if one:
        canvas.fill(box(13.8, 11.5, 16.2, 19.5), colour)
    return canvas


def track_piece(width, height, colour):
    canvas = Canvas(width, height)
    canvas.fill(box(0, 0, width, height, min(width, height) / 2), colour)
    return canvas


def thumb():
    canvas = Canvas(16, 16)
    canvas.fill(circle(8, 8, 7), hex_colour("#000000", 0.15))
    canvas.fill(circle(8, 8, 6.2), WHITE)
    return canvas


# Bar glyphs: black shapes on clear, for the toolkit to tint.

TEMPLATE = (0.0, 0.0, 0.0, 1.0)


# The transport buttons, as templates: the player's buttons tint them, grey when disabled.

def skip_glyph(forward):
    def at(x):
        return 30 - x if forward else x
    canvas = Canvas(30, 30)
    canvas.fill(union(box(min(at(5), at(8)), 8, max(at(5), at(8)), 22, 0.8),
                      polygon([(at(8), 15), (at(16.5), 8), (at(16.5), 22)]),
                      polygon([(at(16), 15), (at(24.5), 8), (at(24.5), 22)])), TEMPLATE)
    return canvas


def play_glyph():
    canvas = Canvas(30, 30)
    canvas.fill(inset(polygon([(9, 6), (25, 15), (9, 24)]), -0.4), TEMPLATE)
    return canvas


def pause_glyph():
    canvas = Canvas(30, 30)
    canvas.fill(union(box(8, 6, 13, 24, 1), box(17, 6, 22, 24, 1)), TEMPLATE)
    return canvas


def back_arrow():
    canvas = Canvas(13, 22)
    canvas.fill(union(capsule(10.5, 2.5, 2.5, 11, 2.6), capsule(2.5, 11, 10.5, 19.5, 2.6)), TEMPLATE)
    return canvas


def toolbar_glyph(*shapes):
    canvas = Canvas(28, 28)
    canvas.fill(union(*shapes), TEMPLATE)
    return canvas


def toolbar_reload():
    # Most of a circle, its gap at the top right, an arrowhead at the gap's end.
    return toolbar_glyph(minus(ring(14, 15, 9, 2.6), polygon([(14, 15), (14, 0), (28, 0), (28, 11)])),
                         polygon([(13, 1), (21, 6), (13, 11)]))


def toolbar_action():
    return toolbar_glyph(capsule(5, 12, 5, 25, 2.2), capsule(5, 25, 23, 25, 2.2), capsule(23, 25, 23, 12, 2.2),
                         capsule(14, 4, 14, 18, 2.2), capsule(9, 9, 14, 4, 2.2), capsule(14, 4, 19, 9, 2.2))


def clipboard_glyph():
    canvas = Canvas(22, 26)
    board = box(2, 4, 20, 25, 2.5)
    canvas.fill(minus(board, inset(board, 1.6)), TEMPLATE)
    canvas.fill(box(7, 1.5, 15, 7, 1.5), TEMPLATE)
    canvas.fill(lines_between([11, 15, 19], 6.5, 15.5), TEMPLATE)
    return canvas


# The lock's splash screen.

TINT = hex_colour("#007AFF")


def lock_logo(size=120):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size, 24), vertical_gradient(hex_colour("#2F80ED"), hex_colour("#1B4F9C"), size))
    centre = size / 2
    # An arrow down into a tray: what the app is for.
    canvas.fill(capsule(centre, 24, centre, 66, 11), WHITE)
    canvas.fill(polygon([(centre - 24, 56), (centre + 24, 56), (centre, 82)]), WHITE)
    canvas.fill(union(capsule(28, 84, 28, 96, 8), capsule(28, 96, 92, 96, 8), capsule(92, 96, 92, 84, 8)), WHITE)
    return canvas


def touch_id_icon(size=44):
    canvas = Canvas(size, size)
    centre = size / 2
    arcs = [intersection(ring(centre, centre + 4, radius, 2.2), box(0, 0, size, centre + 10 + radius / 3))
            for radius in (4, 9, 14, 19)]
    canvas.fill(union(*arcs), TINT)
    return canvas


def passcode_icon(size=44):
    canvas = Canvas(size, size)
    keys = [circle(10 + column * 12, 8 + row * 10, 3.6) for row in range(3) for column in range(3)]
    canvas.fill(union(*keys, circle(22, 38, 3.6)), TINT)
    return canvas


def speed_sign(plus):
    canvas = Canvas(26, 26)
    canvas.fill(ring(13, 13, 11.5, 1.6), WHITE)
    bars = [capsule(8, 13, 18, 13, 2.2)]
    if plus:
        bars.append(capsule(13, 8, 13, 18, 2.2))
    canvas.fill(union(*bars), WHITE)
    return canvas


# Bookmarks: a site without an icon of its own.

GLOBE_BLUE = hex_colour("#5B8DB8")


def globe(size):
    """A globe's outline with its equator and one meridian, centred in a square of `size`."""
    centre, radius, width = size / 2, size * 0.42, size * 0.08
    outline = ring(centre, centre, radius, width)
    equator = capsule(centre - radius, centre, centre + radius, centre, width)
    stretched = lambda x, y: math.hypot((x - centre) / 0.45, y - centre) - radius
    meridian = lambda x, y: abs(stretched(x, y)) * 0.45 - width / 2
    return union(outline, equator, intersection(meridian, circle(centre, centre, radius)))


def browser_icon(size=40):
    canvas = Canvas(size, size)
    canvas.fill(globe(size), GLOBE_BLUE)
    return canvas


def favicon_placeholder(size=32):
    canvas = Canvas(size, size)
    canvas.fill(box(0, 0, size, size, size * 0.2), hex_colour("#E3E7EC"))
    shape = globe(size * 0.7)
    offset = size * 0.15
    canvas.fill(lambda x, y: shape(x - offset, y - offset), hex_colour("#8A96A3"))
    return canvas


def lines_between(ys, left, right):
    return union(*[capsule(left, y, right, y, 1.6) for y in ys])


def icon_file_name(mime_type):
    return mime_type.replace("/", "-") + ".png"


def main():
    with FILE_TYPES.open("rb") as file:
        types = plistlib.load(file)
    generic_types = sorted({entry["GenericType"] for entry in types.values()})
    missing = [generic for generic in generic_types if generic not in SIGNS]
    if missing:
        sys.exit(f"No drawing for the generic types {missing}: add them to SIGNS and KIND_COLOURS")
    kind_of = {mime: entry["GenericType"] for entry in types.values() for mime in entry["Mimetypes"][:1]}
    unlisted = [mime for mime in LABELS if mime not in kind_of]
    if unlisted:
        sys.exit(f"LABELS names {unlisted}, which are not the first MIME type of any type in the list")

    pictures = {ICON_BUNDLE / icon_file_name(generic): generic_type_icon(generic) for generic in generic_types}
    pictures[ICON_BUNDLE / "generic.png"] = blank_icon()
    pictures[ICON_BUNDLE / "folder.png"] = folder_icon()
    for mime, label in LABELS.items():
        pictures[IMAGES / icon_file_name(mime)] = labelled_icon(label, KIND_COLOURS[kind_of[mime]])
    pictures[IMAGES / "VideoIconLarge.png"] = video_placeholder()
    pictures[IMAGES / "AlbumIconLarge.png"] = album_placeholder()
    pictures[IMAGES / "AudioPlayerNoArtwork.png"] = no_artwork_placeholder()
    pictures[IMAGES / "BackArrow.png"] = back_arrow()
    pictures[IMAGES / "Clipboard.png"] = clipboard_glyph()
    pictures[IMAGES / "BrowserIcon.png"] = browser_icon()
    pictures[IMAGES / "favicon.png"] = favicon_placeholder()
    pictures[IMAGES / "qor_icn_toolbar_backward.png"] = toolbar_glyph(capsule(18, 4, 8, 14, 2.6),
                                                                     capsule(8, 14, 18, 24, 2.6))
    pictures[IMAGES / "qor_icn_toolbar_forward.png"] = toolbar_glyph(capsule(10, 4, 20, 14, 2.6),
                                                                    capsule(20, 14, 10, 24, 2.6))
    pictures[IMAGES / "qor_icn_toolbar_stop.png"] = toolbar_glyph(capsule(6, 6, 22, 22, 2.6), capsule(22, 6, 6, 22, 2.6))
    pictures[IMAGES / "qor_icn_toolbar_reload.png"] = toolbar_reload()
    pictures[IMAGES / "qor_icn_toolbar_action.png"] = toolbar_action()
    pictures[IMAGES / "LockLogo.png"] = lock_logo()
    pictures[IMAGES / "TouchIDIcon.png"] = touch_id_icon()
    pictures[IMAGES / "PasscodeIcon.png"] = passcode_icon()
    pictures[IMAGES / "PlaylistIcon.png"] = playlist_icon()
    pictures[IMAGES / "noAtwork.png"] = no_artwork_placeholder(96)
    pictures[IMAGES / "player-playlist.png"] = playlist_toggle()
    pictures[IMAGES / "player-shuffle-on.png"] = shuffle_glyph(PLAYER_BLUE)
    pictures[IMAGES / "player-shuffle-off.png"] = shuffle_glyph(PLAYER_GREY)
    pictures[IMAGES / "player-repeat-none.png"] = repeat_glyph(PLAYER_GREY)
    pictures[IMAGES / "player-repeat-all.png"] = repeat_glyph(PLAYER_BLUE)
    pictures[IMAGES / "player-repeat-one.png"] = repeat_glyph(PLAYER_BLUE, one=True)
    pictures[IMAGES / "player-previous.png"] = skip_glyph(forward=False)
    pictures[IMAGES / "player-next.png"] = skip_glyph(forward=True)
    pictures[IMAGES / "player-play.png"] = play_glyph()
    pictures[IMAGES / "player-pause.png"] = pause_glyph()
    pictures[IMAGES / "player_volumeslider_min.png"] = track_piece(4, 4, PLAYER_BLUE)
    pictures[IMAGES / "player_volumeslider_max.png"] = track_piece(4, 4, PLAYER_GREY)
    pictures[IMAGES / "player_progress_min.png"] = track_piece(6, 4, PLAYER_BLUE)
    pictures[IMAGES / "player_progress_max.png"] = track_piece(6, 4, PLAYER_GREY)
    pictures[IMAGES / "player_progress_thumb.png"] = thumb()
    pictures[IMAGES / "PlusIcon.png"] = speed_sign(plus=True)
    pictures[IMAGES / "MinusIcon.png"] = speed_sign(plus=False)

    ICON_BUNDLE.mkdir(parents=True, exist_ok=True)
    for path, canvas in pictures.items():
        path.write_bytes(canvas.png())
        print(path.relative_to(ROOT))


if __name__ == "__main__":
    main()
