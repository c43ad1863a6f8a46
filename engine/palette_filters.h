// Palettes made from a recording's own colours, with libavfilter: the
// palette of a run of pictures (palettegen) and the pictures mapped onto it
// (paletteuse). One run is a segment of an animation: its pictures are kept
// until its palette is known.
#pragma once

#include <string>
#include <vector>

#include "engine/ffmpeg_ptr.h"

// How paletteuse spreads the error of the nearest colour: "bayer" (an
// ordered pattern, the same for a pixel in every picture: still areas stay
// still and compress well) with a scale from 0 (strong) to 5 (light), or
// "none", "sierra2_4a", "floyd_steinberg", ... (paletteuse's names).
struct PaletteDither {
  std::string mode = "bayer";
  int bayerScale = 5;
};

// The palette of `pictures` (BGRA, all of one size, in their order): 255
// colours and, in the last entry, a fully transparent one that no picture
// pixel maps to. Colours weigh by how many pixels show them: all of the
// first picture's, then only those that changed from the picture before
// (stats_mode=diff), so a moving part gets its colours though it is small.
// A 16x16 BGRA picture (one entry a pixel); null with `problem` said.
FramePtr MakePalette(const std::vector<const AVFrame*>& pictures, std::string& problem);

// The mean squared distance (in R, G, B steps) of `samples` (0xRRGGBB) to
// the nearest opaque colour of `palette` (from MakePalette): how well the
// palette would show them.
double PaletteError(const std::vector<uint32_t>& samples, const AVFrame* palette);

// `pictures` mapped onto `palette` (from MakePalette): PAL8 pictures, one
// for each, in order; their palette (data[1]) is paletteuse's own order of
// the colours, the transparent entry last. Each picture is mapped again only
// in the rectangle where it differs from the picture before
// (diff_mode=rectangle); the rest is the mapping before. Empty with
// `problem` said when libavfilter fails.
std::vector<FramePtr> MapToPalette(const std::vector<const AVFrame*>& pictures,
                                   const AVFrame* palette, const PaletteDither& dither,
                                   std::string& problem);
