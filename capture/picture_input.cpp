/*
 * Reads a picture from a file or the clipboard and returns either an opaque image or a short
 * phrase saying why there is none. A file passes through ever costlier steps: what the path names,
 * its length, the size its header declares, and only then the decoding. A clipboard picture
 * arrives as a bitmap, so its size is checked after the transfer. Both paths end with the same
 * size check and the same flattening onto white.
 */
#include "capture/picture_input.h"

#include "platform/desktop.h"
#include "ui/theme_manager.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Files larger than this are not read whole into memory: no picture the
// editor may open is stored in more.
const long long kFileBytesLimit = 1024LL * 1024 * 1024;

// The caller makes sure that at + bytes lies within b, and bytes is at most 4. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended. Bytes 01 00 give 256.
uint32_t BigEndian(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Walks from the last byte to the first, so bytes 00 01 give 256. The bounds are the caller's duty
// here too.
uint32_t LittleEndian(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Keeps the casts to int in range: a 32-bit header field can hold more than an int. No value means
// the size is unknown, not that the picture is refused.
std::optional<wxSize> Sensible(long long w, long long h) {
  if (w <= 0 || h <= 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
  return wxSize(static_cast<int>(w), static_cast<int>(h));
}

// Steps from segment to segment, starting after the two-byte start marker, until a frame header
// gives the size.
std::optional<wxSize> JpegSize(const std::string& b) {
  size_t at = 2;
  // The furthest byte read is at + 8, the end of a frame header's width field.
  while (at + 9 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xff) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    // Frame headers: every SOF marker but DHT (c4), JPG (c8) and DAC (cc).
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
      return Sensible(BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2));
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;  // markers without a length
      continue;
    }
    // The length counts its own two bytes but not the marker's two: a segment at 2 with length 16
    // leads to 20. Even a length of 0 moves on by 2, so the loop ends.
    at += 2 + BigEndian(b, at + 2, 2);
  }
  return std::nullopt;
}

}  // namespace

// Looks only at the header bytes and decodes nothing. Each length test covers the last field read
// in its branch, such as 24 bytes for a PNG height at 20 to 23. Other formats give no value, and
// the decoder has to find their size.
std::optional<wxSize> DeclaredPictureSize(const std::string& b) {
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0)
    return Sensible(BigEndian(b, 16, 4), BigEndian(b, 20, 4));
  if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    if (LittleEndian(b, 14, 4) == 12)  // the old OS/2 header: 16-bit sizes
      return Sensible(LittleEndian(b, 18, 2), LittleEndian(b, 20, 2));
    // A negative height is a picture stored top row first.
    return Sensible(static_cast<int32_t>(LittleEndian(b, 18, 4)),
                    std::llabs(static_cast<int32_t>(LittleEndian(b, 22, 4))));
  }
  if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
    return Sensible(LittleEndian(b, 6, 2), LittleEndian(b, 8, 2));
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xff &&
      static_cast<unsigned char>(b[1]) == 0xd8)
    return JpegSize(b);
  return std::nullopt;
}

// An empty result means that the picture fits. Height has no limit of its own; it counts only
// through the number of pixels.
wxString PictureTooLarge(const wxSize& size) {
  if (size.x > kEditorWidthLimit)
    return wxString::Format(::GetLabel("it is %d pixels wide, more than the editor takes (%d)"),
                            size.x, kEditorWidthLimit);
  // Widened before multiplying: 65536 by 65536 would already overflow an int.
  if (static_cast<long long>(size.x) * size.y > kEditorPixelLimit)
    return wxString::Format(
        ::GetLabel("it has %lld million pixels, more than the editor takes (%lld million)"),
        static_cast<long long>(size.x) * size.y / 1000000, kEditorPixelLimit / 1000000);
  return wxString();
}

// The problem is a phrase without a capital or full stop, since it lands in the middle of this
// sentence.
wxString PictureNotOpenedText(const wxString& what, const wxString& problem) {
  return wxString::Format(::GetLabel("The picture %s cannot be opened: %s."), what, problem);
}

namespace {
// The editor draws opaque pictures: what is transparent shows white, as
// most viewers show it.
wxImage Opaque(wxImage image) {
  if (!image.HasAlpha() && !image.HasMask()) return image;
  // For an image without alpha, this turns the mask into alpha values, so that the loop below has
  // one rule for both kinds of transparency.
  if (image.HasMask()) image.InitAlpha();
  unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.GetAlpha();
  const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  for (size_t i = 0; i < n; ++i, rgb += 3) {
    const int a = alpha[i];
    // Blends with white: value 100 at alpha 51 becomes (5100 + 52020) / 255 = 224. Alpha 255 keeps
    // the value and alpha 0 gives 255.
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>((rgb[c] * a + 255 * (255 - a)) / 255);
  }
  // The blending is already in the colours; alpha left in place would be applied a second time
  // when drawn.
  image.ClearAlpha();
  return image;
}
}  // namespace

PictureRead ReadPictureFile(const wxString& path) {
  PictureRead read;
  if (path.empty()) {
    read.problem = ::GetLabel("no file was named");
    return read;
  }
  if (!platform::FileExists(path)) {
    if (platform::FolderExists(path))
      read.problem = ::GetLabel("it is a folder, not a picture file");
    else if (wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
      read.problem = ::GetLabel("it is not a plain file");
    else
      read.problem = ::GetLabel("there is no such file");
    return read;
  }
  std::string bytes;
  {
    wxLogNull quiet;  // the reason is told once, in the message
    wxFFile file;
    if (!file.Open(path, "rb")) {
      read.problem = ::GetLabel("it cannot be read") + " (" + wxSysErrorMsgStr() + ")";
      return read;
    }
    const wxFileOffset length = file.Length();
    // Checked before the buffer is sized, so that a huge file costs no memory.
    if (length > kFileBytesLimit) {
      read.problem = ::GetLabel("it is larger than the editor takes");
      return read;
    }
    // An empty file, or a length that could not be found out (negative), leaves the buffer empty;
    // the decoding step then reports it.
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != bytes.size()) {
      read.problem = ::GetLabel("it cannot be read") + " (" + wxSysErrorMsgStr() + ")";
      return read;
    }
  }
  // Done before decoding because a small file can declare an enormous picture, and the decoder
  // would allocate memory for all of it.
  if (std::optional<wxSize> declared = DeclaredPictureSize(bytes)) {
    read.problem = PictureTooLarge(*declared);
    if (!read.problem.empty()) return read;
  }
  wxImage image;
  {
    wxLogNull quiet;
    // The stream reads straight from the buffer without copying, so bytes must outlive it.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    if (bytes.empty() || !image.LoadFile(stream, wxBITMAP_TYPE_ANY) || !image.IsOk()) {
      read.problem = ::GetLabel("it is damaged, or not a picture this program can read");
      return read;
    }
  }
  // Checked again on the decoded image: the header may have been of a format not parsed above.
  read.problem = PictureTooLarge(image.GetSize());
  if (read.problem.empty()) read.picture = Opaque(std::move(image));
  return read;
}

PictureRead ReadClipboardPicture() {
  PictureRead read;
  if (!wxTheClipboard->Open()) {
    read.problem = ::GetLabel("the clipboard is busy; try again");
    return read;
  }
  wxBitmapDataObject data;
  // The result is kept rather than acted on at once, so that the clipboard is closed on success
  // and failure alike.
  const bool got = wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data);
  wxTheClipboard->Close();
  if (!got || !data.GetBitmap().IsOk()) {
    read.problem = ::GetLabel("the clipboard holds no picture");
    return read;
  }
  wxImage image = data.GetBitmap().ConvertToImage();
  read.problem = PictureTooLarge(image.GetSize());
  if (read.problem.empty()) read.picture = Opaque(std::move(image));
  return read;
}
