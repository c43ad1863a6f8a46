#!/usr/bin/env python3
"""Writes ../Profiles/profiles.cfg, the delivered output profiles (or the
file named on the command line).

Each profile is named after a container; the codecs are the ones FFmpeg picks
for the extension, so every option below must be a value those codecs take.
check_profiles.sh proves that with the ffmpeg command line.
"""
import os
import sys
from xml.sax.saxutils import escape

# "Source" records at the size of what is recorded (the screen, the region,
# the window); a profile starts there, so that a first take is as sharp as
# the screen. A chosen size keeps the picture's proportions (black bars).
SOURCE = "Source"
SIZES = [SOURCE, "320x240", "640x480", "800x600", "1024x768", "1280x720", "1920x1080"]
RATES = ["10", "15", "20", "25", "30"]
# H.264 keeps up with smooth motion (games, scrolling) at twice the rate.
SMOOTH_RATES = RATES + ["50", "60"]
# mpeg4 saturates well above 200 kb/s at large sizes, so the low end stays at 1 Mb/s.
BITRATES = ["1000000", "2000000", "4000000", "6000000", "8000000"]
ASPECTS = ["Auto", "4:3", "16:9"]
AUDIO_BITRATES = ["64000", "96000", "128000", "192000"]
CHANNELS = ["1", "2"]


def param(default, options):
    assert default in options, (default, options)
    return {"default": default, "options": options}


def video(rates=RATES, rate="25", sizes=SIZES, bitrates=BITRATES):
    return {
        "s": param(SOURCE, sizes),
        "r": param(rate, rates),
        "b": param("2000000", bitrates),
        "aspect": param("Auto", ASPECTS),
    }


def audio(codec, rates, rate, bitrates=AUDIO_BITRATES, bitrate="128000", channels=CHANNELS):
    return {
        "acodec": param(codec, [codec]),
        "ab": param(bitrate, bitrates),
        "ar": param(rate, rates),
        "ac": param("2", channels),
    }


def profile(name, extension, video_group, audio_group):
    return {"Main": {"name": name, "extension": extension},
            "Parameter": {"Video": video_group, "Audio": audio_group}}


PROFILES = [
    ("01-avi", profile("AVI (MPEG-4 + MP3)", "avi", video(),
                       audio("libmp3lame", ["44100", "48000"], "44100"))),
    ("02-mp4", profile("MP4 (H.264 + AAC)", "mp4", video(rates=SMOOTH_RATES),
                       audio("aac", ["44100", "48000"], "44100"))),
    ("03-mkv", profile("Matroska (H.264 + Vorbis)", "mkv", video(rates=SMOOTH_RATES),
                       audio("libvorbis", ["44100", "48000"], "44100"))),
    # Opus encodes at 48000 Hz only.
    ("04-webm", profile("WebM (VP9 + Opus)", "webm", video(),
                        audio("libopus", ["48000"], "48000"))),
    # FLV's classic rates; MP3 at 22050 Hz tops out at 160 kb/s (and at 11025 Hz
    # at 64 kb/s, so that rate is left out).
    ("05-flv", profile("FLV (Flash Video + MP3)", "flv", video(),
                       audio("libmp3lame", ["44100", "22050"], "44100",
                             bitrates=["64000", "96000", "128000", "160000"]))),
    # mpeg1video takes only the standard rates; the recorder reads whole numbers,
    # so 23.976 and 29.97 cannot be offered.
    ("06-mpg", profile("MPEG-1 (MPEG-1 Video + MP2)", "mpg", video(rates=["24", "25", "30"]),
                       audio("mp2", ["44100", "48000"], "44100"))),
    ("07-ogv", profile("Ogg (Theora + Vorbis)", "ogv", video(),
                       audio("libvorbis", ["44100", "48000"], "44100"))),
    # GIF carries no sound and has no bit rate control; the writer ignores both.
    ("08-gif", profile("Animated GIF", "gif", video(rate="10"),
                       audio("none", ["44100"], "44100", bitrates=["64000"], bitrate="64000",
                             channels=["1", "2"]))),
    # Animated WebP (libwebp_anim, lossy): like GIF, no sound and no bit rate
    # control; it takes at most 16383x16383. Written to profiles.cfg once the
    # movie writer writes it through the animation writer (OFFERED_LATER).
    ("09-webp", profile("Animated WebP", "webp", video(rate="10"),
                        audio("none", ["44100"], "44100", bitrates=["64000"], bitrate="64000",
                              channels=["1", "2"]))),
]

# Profiles kept here but not yet offered: their writer is not wired in.
OFFERED_LATER = {"09-webp"}

ROOT = {"Common Video": {key: p for key, p in PROFILES if key not in OFFERED_LATER}}


def write_value(lines, value, level):
    pad = "  " * level
    if isinstance(value, dict):
        if not value:
            lines.append(pad + "<dict/>")
            return
        lines.append(pad + "<dict>")
        for key, item in value.items():
            lines.append("  " * (level + 1) + "<key>%s</key>" % escape(key))
            write_value(lines, item, level + 1)
        lines.append(pad + "</dict>")
    elif isinstance(value, list):
        lines.append(pad + "<array>")
        for item in value:
            lines.append("  " * (level + 1) + "<string>%s</string>" % escape(item))
        lines.append(pad + "</array>")
    else:
        lines.append(pad + "<string>%s</string>" % escape(value))


def main():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">']
    write_value(lines, ROOT, 1)
    lines.append("</plist>")
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "Profiles", "profiles.cfg")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
