#!/usr/bin/env bash
# Draws the two tall pictures that bench/scroll_content scrolls through, for a
# screen of the given size: a terminal (a build and test log in a dark theme,
# monospaced, scrolled a line at a time) and a page (a styled document: a
# title bar, a side bar, headings, paragraphs, pictures, code blocks on a
# white page, scrolled smoothly). Every pixel is a function of the size
# alone (fixed texts, fixed seeds), so takes of two builds see the same
# screens. Each picture is the page followed by its own first screen again
# (the scroll wraps without a seam), as raw RGB with a PPM header.
# Usage: bench/make_scroll_pages.sh <WxH> <out-dir>
#   writes <out-dir>/terminal.ppm, <out-dir>/page.ppm and <out-dir>/scroll.env
#   (TERMINAL_LINE: the terminal's line pitch in pixels, the step it scrolls by)
set -euo pipefail
size=$1 out=$2
[[ $size =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { echo "not a screen size: $size" >&2; exit 1; }
W=${BASH_REMATCH[1]} H=${BASH_REMATCH[2]}
mkdir -p "$out"
work=$(mktemp -d "$out/pages.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Text sizes follow the screen's height: a 4K screen shows what a 1080p one
# does at twice the pixels (a desktop scaled by 2), not four times the text.
density=$((96 * H / 1080))

# ImageMagick reads entities in a pango: text once before pango does: a ">"
# shown is written "&amp;gt;", and the texts hold no "&" or "<" otherwise.
render() {  # render <width> <background> <markup> <png>
  convert -background "$2" -size "$1"x -density "$density" pango:"$3" "$4"
}

# Joins raw RGB pictures of width W top to bottom, adds the first H rows
# again, and writes the result as a PPM.
stack() {  # stack <ppm> <rgb files...>
  local target=$1 rows=0 f
  shift
  for f in "$@"; do rows=$((rows + $(stat -c %s "$f") / (W * 3))); done
  [ "$rows" -ge "$H" ] || { echo "make_scroll_pages: a page shorter than the screen" >&2; exit 1; }
  {
    printf 'P6\n%d %d\n255\n' "$W" "$((rows + H))"
    cat "$@"
    head -c $((W * H * 3)) < <(cat "$@")
  } >"$target.part"
  mv "$target.part" "$target"
}

terminal_lines() {  # terminal_lines <count>: pango markup, one line of the log a line
  awk -v n="$1" 'BEGIN {
    srand(7)
    split("engine capture settings platform tray ui recognize app", dirs, " ")
    split("movie_writer frame_converter audio_clock capturer plist profiles screen_dialog dim_picture tray_icon theme_manager", files, " ")
    split("unused-variable sign-compare shadow conversion unused-parameter", flags, " ")
    split("Passed Passed Passed Passed Passed Passed Failed", verdicts, " ")
    test = 0
    for (i = 0; i < n; ++i) {
      r = int(rand() * 100)
      d = dirs[1 + int(rand() * 8)]; f = files[1 + int(rand() * 10)]
      if (i % 37 == 0) {
        printf "<span foreground=\"#8ae234\">dev@build</span>:<span foreground=\"#729fcf\">~/src/lumivex</span>$ cmake --build build -j4 ; ctest --test-dir build -L unit\n"
      } else if (r < 45) {
        printf "[<span foreground=\"#8ae234\">%3d%%</span>] Building CXX object %s/CMakeFiles/lv_%s.dir/%s.cpp.o\n", (i * 7) % 101, d, d, f
      } else if (r < 55) {
        printf "/home/dev/src/lumivex/%s/%s.cpp:%d:%d: <span foreground=\"#ad7fa8\">warning:</span> comparison of integer expressions of different signedness [<span foreground=\"#ad7fa8\">-W%s</span>]\n", d, f, 10 + int(rand() * 900), 1 + int(rand() * 60), flags[1 + int(rand() * 5)]
      } else if (r < 62) {
        printf "  %4d |     for (size_t i = 0; i != frames.size(); ++i) total += frames[i].bytes;\n", 10 + int(rand() * 900)
      } else if (r < 67) {
        printf "[<span foreground=\"#8ae234\">%3d%%</span>] Linking CXX static library liblv_%s.a\n", (i * 7) % 101, d
      } else if (r < 92) {
        ++test
        v = verdicts[1 + int(rand() * 7)]
        colour = v == "Passed" ? "#8ae234" : "#ef2929"
        printf "%4d/%d Test #%d: %s.%sTest.Case%d %s   <span foreground=\"%s\">%s</span>   %5.2f sec\n", test, 640, test, d, f, int(rand() * 40), substr("........................................", 1, 8 + int(rand() * 30)), colour, v, rand() * 3
      } else if (r < 96) {
        printf "\n"
      } else {
        printf "<span foreground=\"#fce94f\">-- Up-to-date:</span> /usr/local/share/lumivex/Themes/default/%s.png\n", f
      }
    }
  }'
}

make_terminal() {
  local chunks=10 per=100 i files=()
  for ((i = 0; i < chunks; ++i)); do
    render "$((W - 16))" '#1e1e1e' \
      "<span font='DejaVu Sans Mono 10.5' foreground='#d3d7cf'>$(terminal_lines $((chunks * per)) |
        sed -n "$((i * per + 1)),$(((i + 1) * per))p")</span>" "$work/term$i.png"
    # Every chunk exactly `per` lines tall, whatever the last line's descent.
    if [ "$i" = 0 ]; then
      local h
      h=$(identify -format %h "$work/term0.png")
      TERMINAL_LINE=$(((h + per / 2) / per))
    fi
    convert "$work/term$i.png" -background '#1e1e1e' -gravity northwest -extent "$((W - 16))x$((per * TERMINAL_LINE))" \
      -bordercolor '#1e1e1e' -border 8x0 -depth 8 "rgb:$work/term$i.rgb"
    files+=("$work/term$i.rgb")
  done
  stack "$out/terminal.ppm" "${files[@]}"
}

words() {  # words <seed> <count>: sentences of plain words
  awk -v seed="$1" -v n="$2" 'BEGIN {
    srand(seed)
    split("the recorder screen picture frame encoder keeps every second of a take whole when stopped quit or killed and writes its file in one pass with sound from the desktop and the microphone mixed while the overlay dims a frozen copy of all monitors so that a region can be chosen marked up and saved as a file or sent to the clipboard profiles name the container codecs and rates a user can change each value before starting", w, " ")
    nw = length(w); s = ""; start = 1
    for (i = 0; i < n; ++i) {
      x = w[1 + int(rand() * nw)]
      if (start) { x = toupper(substr(x, 1, 1)) substr(x, 2); start = 0 }
      s = s x
      if (rand() < 0.09) { s = s ". "; start = 1 } else if (rand() < 0.05) s = s ", "; else s = s " "
    }
    print s "."
  }'
}

make_page() {
  local column=$((W * 55 / 100)) side=$((W * 16 / 100)) left=$((W * 24 / 100)) i files=()
  local pic_h=$((column * 9 / 16))
  for ((i = 0; i < 4; ++i)); do
    local pieces=()
    if [ "$i" = 0 ]; then
      convert -size "${W}x$((H * 6 / 100))" xc:'#24292f' "$work/bar.png"
      render "$((W / 2))" '#24292f' "<span font='DejaVu Sans Bold 14' foreground='#ffffff'>Lumivex Screen Recorder  ·  Manual  ·  Download  ·  Support</span>" "$work/bar_text.png"
      convert "$work/bar.png" "$work/bar_text.png" -gravity west -geometry +$((W * 3 / 100))+0 -composite "$work/bar.png"
    fi
    render "$column" white "<span font='DejaVu Serif Bold 24' foreground='#1f2328'>$((i + 1)). Chapter $((i + 1)): $(words $((i + 11)) 5)</span>" "$work/h$i.png"
    render "$column" white "<span font='DejaVu Sans 12' foreground='#1f2328'>$(words $((i + 21)) 140)

$(words $((i + 31)) 110) <span foreground='#0969da' underline='single'>$(words $((i + 41)) 6)</span> $(words $((i + 51)) 90)</span>" "$work/p$i.png"
    convert -seed $((i + 5)) -size "${column}x${pic_h}" plasma:'#4a90d9-#f5c26b' -blur 0x2 "$work/pic$i.png"
    render "$((column - 32))" '#f6f8fa' "<span font='DejaVu Sans Mono 11' foreground='#24292f'><span foreground='#cf222e'>int</span> RecordScreen(<span foreground='#cf222e'>const</span> Settings* settings) {
  Writer writer(settings-&amp;gt;path, settings-&amp;gt;profile);
  <span foreground='#cf222e'>for</span> (Frame frame : grabber.Frames()) writer.Add(frame);  <span foreground='#6e7781'>// section $((i + 1))</span>
  <span foreground='#cf222e'>return</span> writer.Finish();
}</span>" "$work/code$i.png"
    convert "$work/code$i.png" -bordercolor '#f6f8fa' -border 16 -bordercolor '#d0d7de' -border 1 "$work/code$i.png"
    render "$column" white "<span font='DejaVu Sans 12' foreground='#1f2328'>$(words $((i + 61)) 160)</span>" "$work/q$i.png"
    convert -background white "$work/h$i.png" -splice 0x40 "$work/p$i.png" -splice 0x24 \
      "$work/pic$i.png" -splice 0x24 "$work/code$i.png" -splice 0x24 "$work/q$i.png" -splice 0x24 \
      -gravity south -splice 0x48 -gravity northwest -append "$work/col$i.png"
    render "$side" white "<span font='DejaVu Sans 11' foreground='#57606a'><b>On this page</b>
<span foreground='#0969da'>Recording</span>
<span foreground='#0969da'>Snapshots</span>
<span foreground='#0969da'>Profiles</span>
<span foreground='#0969da'>Hot keys</span>
<span foreground='#0969da'>Chapter $((i + 1))</span></span>" "$work/side$i.png"
    local col_h
    col_h=$(identify -format %h "$work/col$i.png")
    pieces=(-size "${W}x${col_h}" xc:white
      "$work/side$i.png" -geometry +$((W * 4 / 100))+48 -composite
      "$work/col$i.png" -geometry +"$left"+0 -composite)
    if [ "$i" = 0 ]; then
      convert "${pieces[@]}" "$work/chunk$i.png"
      convert -background white "$work/bar.png" "$work/chunk$i.png" -append -depth 8 "rgb:$work/chunk$i.rgb"
    else
      convert "${pieces[@]}" -depth 8 "rgb:$work/chunk$i.rgb"
    fi
    files+=("$work/chunk$i.rgb")
  done
  stack "$out/page.ppm" "${files[@]}"
}

make_terminal
make_page
echo "TERMINAL_LINE=$TERMINAL_LINE" >"$out/scroll.env"
