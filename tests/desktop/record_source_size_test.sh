#!/usr/bin/env bash
# A new user's takes follow the source. With a fresh preferences file on a
# 1920x1080 desktop, Record Screen gives an H.264 + AAC MP4 movie of
# 1920x1080. A dragged region of 853x479 gives a movie of 852x478 (4:2:0
# takes even sizes only) whose pixels are the region's own: a pattern of
# 2-pixel stripes matches the screen where it lay, far better than the
# region scaled by a pixel would. With 1280x720 chosen, a 4:3 region is
# fitted with black bars at its sides: a circle on the screen is a circle in
# the movie, never stretched.
source "$(dirname "$0")/lib.sh"
make_workdir
# The desktop is black again for the tests after this one.
on_cleanup "xsetroot -solid black"

# The screen: grey stripes two pixels wide on the left half, and on the
# right a blue 800x600 area at 1000,200 holding a red circle of 400 pixels.
convert -size 2x1 xc:'#1a1a1a' -size 2x1 xc:'#e6e6e6' +append "$WORK/stripe.png"
convert -size 960x1080 tile:"$WORK/stripe.png" -size 960x1080 xc:'#202020' +append \
  -fill '#2040c0' -draw 'rectangle 1000,200 1799,799' \
  -fill '#e02020' -draw 'circle 1400,500 1400,300' "$WORK/screen.png" || fail "cannot draw the screen"
display -window root "$WORK/screen.png"

# take <from> <to>: records about two seconds from the start dialog the last
# command opened (<from> is the dialog it must not be), then stops.
take() {
  press_start_if_dialog
  sleep 2
  stop_recording_and_wait "$START_DIALOG"
  finish_stop_dialog
}

# psnr <a> <b>: how alike two pictures of one size are, in dB.
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ print ($1 == "inf" ? 99 : $1) }'; }

start_app
wait_tray_icon
sleep 1.5  # the start-up pass has closed

note "Record Screen, fresh preferences"
record_screen_via_menu
sleep 2
stop_recording_and_wait "$START_DIALOG"
finish_stop_dialog
movie=$(the_movie)
case "$movie" in *.mp4) ;; *) fail "the first take is not an MP4 movie: $movie" ;; esac
codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$movie" | sort | paste -sd+ -)
note "$(basename "$movie"): $(video_size "$movie"), $codecs"
[ "$(video_size "$movie")" = 1920x1080 ] || fail "the screen was recorded at $(video_size "$movie")"
[ "$codecs" = "aac+h264" ] || fail "the first take holds $codecs, not H.264 and AAC"
assert_playable "$movie"
mv "$movie" "$WORK/screen.mp4"

note "Record Region, an odd 853x479 region at 100,100"
open_tray_menu 1
choose_menu_item "$(menu_row record-region)"
sleep 1.5  # the overlay freezes the screen first
drag 100 100 953 579
take
movie=$(the_movie)
[ "$(video_size "$movie")" = 852x478 ] || fail "the 853x479 region was recorded at $(video_size "$movie")"
frame_at "$movie" 1 "$WORK/region.png"
convert "$WORK/screen.png" -crop 852x478+100+100 +repage "$WORK/region_expected.png"
convert "$WORK/screen.png" -crop 853x479+100+100 +repage -resize '852x478!' "$WORK/region_scaled.png"
same=$(psnr "$WORK/region.png" "$WORK/region_expected.png")
scaled=$(psnr "$WORK/region.png" "$WORK/region_scaled.png")
note "PSNR against the screen's pixels ${same} dB, against them scaled by a pixel ${scaled} dB"
awk -v a="$same" -v b="$scaled" 'BEGIN { exit !(a >= 25 && a >= b + 6) }' ||
  fail "the movie's pixels are not the region's own (PSNR $same dB; scaled by a pixel $scaled dB)"
mv "$movie" "$WORK/region.mp4"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"

note "1280x720 chosen, a 4:3 region of 800x600"
write_preferences ProfileName "MP4 (H.264 + AAC)" ProfileExtension mp4 Resolution 1280x720 \
  LastRegion "1000,200,800,600"
start_app
wait_tray_icon
sleep 1.5
open_tray_menu 1
choose_menu_item "$(menu_row record-last-region)"
take
movie=$(the_movie)
[ "$(video_size "$movie")" = 1280x720 ] || fail "recorded at $(video_size "$movie"), not the 1280x720 chosen"
frame_at "$movie" 1 "$WORK/fitted.png"
read -r bar_left < <(colour_of "$WORK/fitted.png" 100x600+30+60)
read -r bar_right < <(colour_of "$WORK/fitted.png" 100x600+1150+60)
read -r inside < <(colour_of "$WORK/fitted.png" 40x40+200+20)
note "left bar $bar_left, right bar $bar_right, the region's blue $inside"
colour_near "$bar_left" "0 0 0" 20 && colour_near "$bar_right" "0 0 0" 20 ||
  fail "no black bars beside the 4:3 picture"
colour_near "$inside" "32 64 192" 30 || fail "the region does not reach 160 pixels from the left"
# The red circle's extent, across its middle row and down its middle column.
red_in() {
  convert "$WORK/fitted.png" -crop "$1" +repage -fx 'r > 0.6 && g < 0.3 && b < 0.3' \
    -format '%[fx:round(mean * w * h)]' info:
}
circle_w=$(red_in 1280x1+0+360) circle_h=$(red_in 1x720+640+0)
note "the circle is ${circle_w}x$circle_h in the movie (480x480 expected)"
near "$circle_w" "$circle_h" 8 || fail "the circle became ${circle_w}x$circle_h: stretched"
near "$circle_w" 480 12 || fail "the circle is $circle_w wide, not 480: wrongly scaled"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
