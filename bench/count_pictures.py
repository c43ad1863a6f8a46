#!/usr/bin/python3
"""Reads the counter of bench/counter_content.c back from every frame of a
recording and prints "frames=N distinct=D repeated=R": the frames, the
different counter values among them, the frames that show the same value as
the frame before.

  count_pictures.py MOVIE [WIDTH HEIGHT]   (the window's size, at the frame's
                                            top left corner; the whole frame
                                            without)"""
import subprocess
import sys

COLUMNS, ROWS = 8, 3
crop = 'crop=%s:%s:0:0,' % (sys.argv[2], sys.argv[3]) if len(sys.argv) > 3 else ''
raw = subprocess.run(
    ['ffmpeg', '-v', 'error', '-i', sys.argv[1], '-map', '0:v:0', '-vf',
     crop + 'scale=%d:%d:flags=area,format=gray' % (COLUMNS, ROWS), '-f', 'rawvideo', '-'],
    stdout=subprocess.PIPE, check=True).stdout
size = COLUMNS * ROWS
values = [sum(1 << i for i in range(size) if raw[f + i] >= 128)
          for f in range(0, len(raw) - size + 1, size)]
repeated = sum(1 for a, b in zip(values, values[1:]) if a == b)
print('frames=%d distinct=%d repeated=%d' % (len(values), len(set(values)), repeated))
