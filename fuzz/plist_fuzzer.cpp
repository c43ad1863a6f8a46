// The property-list reader and writer. Any bytes the reader accepts give a
// document no deeper than the limit, whose written text reads again and is
// written back byte for byte; and any text stored as a value or key is
// written so that the file reads again and gives that text back (less what
// XML cannot hold).
#include "fuzz/fuzz_support.h"
#include "settings/plist.h"

#include <wx/mstream.h>

namespace {

std::string Written(const wxXmlDocument& document) {
  wxMemoryOutputStream out;
  FUZZ_CHECK(WritePlist(document, out));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

int Depth(const wxXmlNode* node) {
  int deepest = 0;
  for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
    const int depth = Depth(child);
    if (depth > deepest) deepest = depth;
  }
  return deepest + (node->GetType() == wxXML_ELEMENT_NODE ? 1 : 0);
}

void ReadWriteRead(const uint8_t* data, size_t size) {
  wxXmlDocument document;
  if (!LoadPlistBytes(document, reinterpret_cast<const char*>(data), size)) return;
  FUZZ_CHECK(Depth(document.GetDocumentNode()) <= kMaxPlistDepth);
  const std::string first = Written(document);
  wxXmlDocument again;
  FUZZ_CHECK(LoadPlistBytes(again, first.data(), first.size()));
  FUZZ_CHECK(Written(again) == first);
}

void StoreWriteRead(const uint8_t* data, size_t size) {
  const wxString text = fuzz::TextFromBytes(data, size);
  const wxString expected = StorableText(text);
  FUZZ_CHECK(XmlSafeText(expected) == expected);
  wxXmlDocument document;
  auto root = NewPlistDocument(document);
  root->SetString(text, "value");
  root->SetString("key", text + "!");
  FUZZ_CHECK(root->GetString("value") == expected);
  const std::string bytes = Written(document);
  wxXmlDocument again;
  FUZZ_CHECK(LoadPlistBytes(again, bytes.data(), bytes.size()));
  auto reread = DictionaryFromNode(again.GetRoot());
  FUZZ_CHECK(reread);
  FUZZ_CHECK(reread->GetString("value") == expected);
  FUZZ_CHECK(reread->GetString(expected + "!") == "key");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadWriteRead(data, size);
  StoreWriteRead(data, size);
  return 0;
}
