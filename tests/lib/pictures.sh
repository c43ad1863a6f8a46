# Reading pictures back (screen shots, frames of movies, snapshots): the
# colours of their areas.

# colour_of <image> <WxH+X+Y>: mean colour of the area, "r g b".
colour_of() {
  convert "$1" -crop "$2" +repage -resize 1x1\! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}

# colour_near "<r g b>" "<r g b>" <tolerance>
colour_near() {
  local a b
  read -ra a <<<"$1"
  read -ra b <<<"$2"
  near "${a[0]}" "${b[0]}" "$3" && near "${a[1]}" "${b[1]}" "$3" && near "${a[2]}" "${b[2]}" "$3"
}

# text_in <image> [<WxH+X+Y>]: the text in (an area of) a picture, read by
# tesseract, enlarged first (interface text is small for it); light text on
# dark ground is turned around, as tesseract reads dark on light.
text_in() {
  local picture=$1 crop=${2:-} negate=()
  [ -n "$crop" ] || crop=$(identify -format '%wx%h+0+0' "$picture")
  if awk -v m="$(convert "$picture" -crop "$crop" +repage -colorspace Gray -format '%[fx:mean]' info:)" \
    'BEGIN { exit !(m < 0.5) }'; then
    negate=(-negate)
  fi
  convert "$picture" -crop "$crop" +repage -colorspace Gray "${negate[@]}" -resize 300% png:- |
    tesseract - - --psm 6 2>/dev/null
}
