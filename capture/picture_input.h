// Where the editor's pictures come from besides a capture: a picture file
// and the clipboard. A picture that cannot be had comes with the reason,
// told to the user at once.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <optional>
#include <string>

struct PictureRead {
  wxImage picture;   // opaque: transparent parts are laid over white
  wxString problem;  // why there is none, for the user
};

// Pictures wider than this, or of more pixels than the second, are not
// opened: the editor draws bands of the picture's whole width, and the
// memory a picture takes is three bytes a pixel, twice over while it is
// marked up.
inline constexpr int kEditorWidthLimit = 32767;
inline constexpr long long kEditorPixelLimit = 200LL * 1000 * 1000;

// Reads a picture file in any format the toolkit reads (PNG, BMP, JPEG,
// GIF, TIFF ...). A missing file, a folder, a file that cannot be read, one
// that is damaged or not a picture, and one too large to edit each get
// their own reason.
PictureRead ReadPictureFile(const wxString& path);

// The clipboard's picture; "the clipboard holds no picture" when it has none.
PictureRead ReadClipboardPicture();

// The size the header of a PNG, BMP, GIF or JPEG file declares, from its
// first bytes; nothing for other formats and for headers that make no
// sense. Checked before a picture is decoded, so that a small file that
// declares a giant picture is refused instead of filling the memory.
std::optional<wxSize> DeclaredPictureSize(const std::string& bytes);

// Why a picture of `size` cannot be edited, or "" when it can.
wxString PictureTooLarge(const wxSize& size);

// The message for a picture that could not be opened.
wxString PictureNotOpenedText(const wxString& what, const wxString& problem);
