// Shared by the libFuzzer harnesses: a check that stops the run (libFuzzer
// keeps the input that did it), text from arbitrary bytes, and a scratch
// folder for the readers that take a file.
#pragma once

#include <wx/init.h>
#include <wx/string.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace fuzz {

inline void InitToolkit() {
  static wxInitializer initializer;
  FUZZ_CHECK(initializer.IsOk());
}

// The bytes as UTF-8 when they are, else as Latin-1 (every byte a
// character): the texts the toolkit gives the program are always Unicode.
inline wxString TextFromBytes(const uint8_t* data, size_t size) {
  if (size == 0) return wxString();
  const char* bytes = reinterpret_cast<const char*>(data);
  wxString text = wxString::FromUTF8(bytes, size);
  for (wxUniChar c : text) {
    const wxUint32 value = c.GetValue();
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      text.clear();  // a sequence beyond Unicode the toolkit let through
      break;
    }
  }
  if (text.empty()) text = wxString::From8BitData(bytes, size);
  return text;
}

// Any characters at all, four bytes each, as a wide string may hold them.
inline wxString WideTextFromBytes(const uint8_t* data, size_t size) {
  wxString text;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    wxUint32 value;
    std::memcpy(&value, data + i, 4);
    text += wxUniChar(value);
  }
  return text;
}

// A folder of this process, made on first use and removed at exit.
inline const std::string& ScratchFolder() {
  static std::string folder;
  if (folder.empty()) {
    char pattern[] = "/tmp/lv-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    folder = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  FUZZ_CHECK(out.good());
}

}  // namespace fuzz
