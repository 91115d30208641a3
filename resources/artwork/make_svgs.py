#!/usr/bin/env python3
"""Writes the SVG sources of the program's pictures.

One 64 x 64 grid, round line ends, text colour #f8fafc and the accent #a855f7, so that every
icon of the window reads as one set. The embedded SVGs go to ../icons/, the sources of the
PNG-only pictures to this folder; render_artwork turns the sources into the PNGs and icon.ico.
Run from anywhere: python3 make_svgs.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "icons")

TEXT = "#f8fafc"
ACCENT = "#a855f7"
ACCENT_DARK = "#7e22ce"
GREEN = "#22c55e"
GREEN_DARK = "#15803d"
GREY = "#64748b"
GREY_DARK = "#334155"
AMBER = "#f59e0b"
SKY = "#38bdf8"


def svg(body, w=64, h=64):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}</svg>\n')


def stroke(colour, width=4):
    return (f'fill="none" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round"')


def kestil(line, accent):
    """The Kestil: a floor unit with a screen, an encoder and four foot pads."""
    body = f'  <rect x="4" y="8" width="112" height="56" rx="10" {stroke(line)}/>\n'
    body += f'  <rect x="14" y="17" width="44" height="15" rx="3" fill="{accent}"/>\n'
    body += f'  <circle cx="100" cy="24" r="7" {stroke(line, 3)}/>\n'
    body += f'  <line x1="100" y1="24" x2="100" y2="19" {stroke(line, 3)}/>\n'
    body += f'  <circle cx="76" cy="24" r="3" fill="{line}"/>\n'
    for i, x in enumerate((14, 40, 66, 92)):
        fill = accent if i == 0 else "none"
        body += (f'  <rect x="{x}" y="40" width="16" height="14" rx="4" fill="{fill}" '
                 f'stroke="{line}" stroke-width="3"/>\n')
    return svg(body, 120, 72)


def laptop(line, accent):
    body = f'  <rect x="11" y="12" width="42" height="29" rx="3" {stroke(line)}/>\n'
    body += f'  <rect x="17" y="18" width="30" height="17" rx="1.5" fill="{accent}"/>\n'
    body += f'  <path d="M5 47 H59 L55 53 H9 Z" {stroke(line)}/>\n'
    return svg(body)


def status(colour, mark):
    body = f'  <circle cx="32" cy="32" r="26" fill="{colour}"/>\n'
    body += f'  <path d="{mark}" {stroke(TEXT, 6)}/>\n'
    return svg(body)


def badge(colour, glyph):
    """A mode logo: a coloured rounded square with a white glyph."""
    return svg(f'  <rect x="2" y="2" width="60" height="60" rx="14" fill="{colour}"/>\n{glyph}')


CHECK = "M19 33 L28 42 L45 23"
CROSS = "M22 22 L42 42 M42 22 L22 42"

embedded = {
    "nivlen.svg": svg(
        f'  <path d="M32 4 L56 18 V46 L32 60 L8 46 V18 Z" fill="{ACCENT_DARK}" '
        f'stroke="{ACCENT}" stroke-width="4" stroke-linejoin="round"/>\n'
        f'  <path d="M22 44 V20 L42 44 V20" {stroke(TEXT, 6)}/>\n'),
    "kestil.svg": kestil(TEXT, ACCENT),
    "kestilLogoGray.svg": kestil(GREY, GREY_DARK),
    "kestilLogoGreen.svg": kestil(GREEN, GREEN_DARK),
    "laptopLogoGreen.svg": laptop(GREEN, GREEN_DARK),
    "update.svg": svg(
        f'  <path d="M32 8 V38 M20 27 L32 39 L44 27" {stroke(TEXT, 5)}/>\n'
        f'  <path d="M10 40 V52 A4 4 0 0 0 14 56 H50 A4 4 0 0 0 54 52 V40" {stroke(ACCENT, 5)}/>\n'),
    "setlist.svg": svg(
        "".join(f'  <circle cx="10" cy="{y}" r="3.5" fill="{ACCENT}"/>\n'
                f'  <line x1="20" y1="{y}" x2="44" y2="{y}" {stroke(TEXT, 5)}/>\n'
                for y in (14, 28, 42))
        + f'  <circle cx="46" cy="52" r="6" fill="{ACCENT}"/>\n'
        + f'  <path d="M52 52 V30 L60 34" {stroke(ACCENT, 4)}/>\n'),
    "pads.svg": svg(
        "".join(f'  <rect x="{x}" y="{y}" width="22" height="22" rx="6" '
                + (f'fill="{ACCENT}"/>\n' if (x, y) == (8, 8) else f'{stroke(TEXT, 4)}/>\n')
                for x in (8, 34) for y in (8, 34))),
    "configuration.svg": svg(
        "".join(f'  <line x1="8" y1="{y}" x2="56" y2="{y}" {stroke(TEXT, 4)}/>\n'
                f'  <circle cx="{x}" cy="{y}" r="6" fill="{ACCENT}" stroke="{TEXT}" stroke-width="3"/>\n'
                for x, y in ((20, 14), (42, 32), (28, 50)))),
    "connected.svg": status(GREEN, CHECK),
    "not connected.svg": status(GREY, CROSS),
    "connect_spare.svg": status(SKY, CHECK),
    "warning.svg": svg(
        f'  <path d="M32 6 L60 56 H4 Z" fill="{AMBER}" stroke="{AMBER}" stroke-width="4" '
        f'stroke-linejoin="round"/>\n'
        f'  <line x1="32" y1="24" x2="32" y2="39" {stroke("#1e1538", 6)}/>\n'
        f'  <circle cx="32" cy="48" r="3.5" fill="#1e1538"/>\n'),
    "importExport.svg": svg(
        f'  <path d="M22 54 V12 M11 23 L22 12 L33 23" {stroke(TEXT, 5)}/>\n'
        f'  <path d="M42 10 V52 M31 41 L42 52 L53 41" {stroke(ACCENT, 5)}/>\n'),
    "help white.svg": svg(
        f'  <circle cx="32" cy="32" r="26" {stroke(TEXT, 4)}/>\n'
        f'  <path d="M24 25 A8 8 0 1 1 35 32 C33 33 32 35 32 38" {stroke(TEXT, 5)}/>\n'
        f'  <circle cx="32" cy="47" r="3.5" fill="{TEXT}"/>\n'),
}

sources = {
    # Mode logos: one colour per mode, a glyph of what the mode drives.
    "ableton_logo.svg": badge("#1f2937", "".join(
        f'  <line x1="{x}" y1="16" x2="{x}" y2="48" {stroke(TEXT, 5)}/>\n' for x in (18, 26, 34))
        + f'  <line x1="42" y1="16" x2="50" y2="16" {stroke(TEXT, 5)}/>\n'
        + f'  <line x1="42" y1="32" x2="50" y2="32" {stroke(TEXT, 5)}/>\n'
        + f'  <line x1="42" y1="48" x2="50" y2="48" {stroke(TEXT, 5)}/>\n'),
    "protools_logo.svg": badge("#2563eb",
        f'  <path d="M10 32 L17 32 L21 18 L27 46 L33 12 L39 52 L44 24 L48 32 L54 32" '
        f'{stroke(TEXT, 4)}/>\n'),
    "logic_logo.svg": badge("#475569",
        f'  <path d="M24 52 L32 12 L40 52 Z" {stroke(TEXT, 4)}/>\n'
        f'  <line x1="32" y1="44" x2="44" y2="22" {stroke(TEXT, 4)}/>\n'
        f'  <circle cx="40" cy="29" r="3.5" fill="{TEXT}"/>\n'),
    "reaper_logo.svg": badge("#059669",
        f'  <circle cx="32" cy="32" r="20" {stroke(TEXT, 4)}/>\n'
        f'  <path d="M27 22 L43 32 L27 42 Z" fill="{TEXT}" stroke="{TEXT}" stroke-width="2" '
        f'stroke-linejoin="round"/>\n'),
    "midi_logo.svg": badge(ACCENT_DARK,
        f'  <circle cx="32" cy="32" r="22" {stroke(TEXT, 4)}/>\n'
        f'  <rect x="28" y="10" width="8" height="6" fill="{TEXT}"/>\n'
        + "".join(f'  <circle cx="{x}" cy="{y}" r="3.5" fill="{TEXT}"/>\n'
                  for x, y in ((18, 32), (46, 32), (22, 22), (42, 22), (32, 44)))),
    "kestilLogo.svg": kestil(TEXT, ACCENT),
    "laptopLogo.svg": laptop(TEXT, ACCENT),
    "transferRight.svg": svg(f'  <path d="M10 32 H52 M38 18 L52 32 L38 46" {stroke(TEXT, 6)}/>\n'),
    "transferLeft.svg": svg(f'  <path d="M54 32 H12 M26 18 L12 32 L26 46" {stroke(TEXT, 6)}/>\n'),
    "readOnly.svg": svg(
        f'  <path d="M21 28 V20 A11 11 0 0 1 43 20 V28" {stroke(TEXT, 5)}/>\n'
        f'  <rect x="13" y="28" width="38" height="28" rx="6" fill="{ACCENT}" stroke="{TEXT}" '
        f'stroke-width="4"/>\n'
        f'  <line x1="32" y1="38" x2="32" y2="46" {stroke(TEXT, 5)}/>\n'),
    "add_setlist.svg": svg(
        f'  <circle cx="32" cy="32" r="28" fill="{ACCENT}"/>\n'
        f'  <path d="M32 18 V46 M18 32 H46" {stroke(TEXT, 6)}/>\n'),
    "up.svg": svg(f'  <path d="M2 11 L8 4 L14 11 Z" fill="{TEXT}"/>\n', 16, 16),
    "down.svg": svg(f'  <path d="M2 5 L8 12 L14 5 Z" fill="{TEXT}"/>\n', 16, 16),
    "icon.svg": svg(
        '  <defs><linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#251b42"/><stop offset="1" stop-color="#3b2166"/>'
        '</linearGradient></defs>\n'
        '  <rect x="0" y="0" width="64" height="64" rx="14" fill="url(#bg)"/>\n'
        f'  <path d="M32 7 L54 20 V44 L32 57 L10 44 V20 Z" fill="{ACCENT_DARK}" '
        f'stroke="{ACCENT}" stroke-width="4" stroke-linejoin="round"/>\n'
        f'  <path d="M23 42 V22 L41 42 V22" {stroke(TEXT, 6)}/>\n'),
}

for folder, files in ((ICONS, embedded), (HERE, sources)):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
