// The "bin" encoding of folder and program paths: every text comes back
// from its encoding unchanged, the encoding is "bin" and two ASCII
// characters per UTF-8 byte, any stored text decodes to something that
// itself survives encoding, a stored text without "bin" in front (a path
// written by hand) is read as it stands but for blanks at its ends, and
// characters UTF-8 cannot hold cost only themselves.
#include "fuzz/fuzz_support.h"
#include "settings/app_pref.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString text = fuzz::TextFromBytes(data, size);
  const wxString encoded = EncodeText(text);
  FUZZ_CHECK(encoded.StartsWith("bin"));
  FUZZ_CHECK(encoded.IsAscii());
  FUZZ_CHECK(encoded.length() == 3 + 2 * text.utf8_str().length());
  FUZZ_CHECK(DecodeText(encoded) == text);

  const wxString decoded = DecodeText(text);
  FUZZ_CHECK(DecodeText(EncodeText(decoded)) == decoded);
  if (!text.StartsWith("bin")) {
    // The text itself, only blanks at either end left out.
    auto blank = [](wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const size_t at = text.find(decoded);
    FUZZ_CHECK(at != wxString::npos);
    for (size_t i = 0; i < text.length(); ++i)
      if (i < at || i >= at + decoded.length()) FUZZ_CHECK(blank(text[i]));
    FUZZ_CHECK(decoded.empty() || (!blank(decoded[0]) && !blank(decoded.Last())));
  }

  // Characters UTF-8 cannot hold are left out, never the whole text.
  const wxString wide = fuzz::WideTextFromBytes(data, size);
  wxString encodable;
  for (wxUniChar c : wide) {
    const wxUint32 value = c.GetValue();
    if (value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) encodable += c;
  }
  FUZZ_CHECK(DecodeText(EncodeText(wide)) == encodable);
  return 0;
}
