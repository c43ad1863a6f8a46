// The property-list reader and writer. Any bytes the reader accepts give a
// document no deeper than the limit, whose written text reads again and is
// written back byte for byte; any text stored as a value or key is written
// so that the file reads again and gives that text back (less what XML
// cannot hold); and the reader builds the very tree the toolkit's own
// reader builds from text it takes in one piece.
#include "fuzz/fuzz_support.h"
#include "settings/plist.h"
#include "settings/xml_reader.h"

#include <wx/log.h>
#include <wx/mstream.h>

namespace {

// The toolkit's reader reads its stream a kilobyte at a time; from shorter
// text the parser hands it the same pieces it hands ReadXmlDocument.
constexpr size_t kToolkitPiece = 1024;

bool SameAttributes(const wxXmlAttribute* a, const wxXmlAttribute* b) {
  for (; a && b; a = a->GetNext(), b = b->GetNext())
    if (a->GetName() != b->GetName() || a->GetValue() != b->GetValue()) return false;
  return !a && !b;
}

bool SameTree(const wxXmlNode* a, const wxXmlNode* b) {
  for (; a && b; a = a->GetNext(), b = b->GetNext()) {
    if (a->GetType() != b->GetType() || a->GetName() != b->GetName() ||
        a->GetContent() != b->GetContent() || a->GetLineNumber() != b->GetLineNumber() ||
        !SameAttributes(a->GetAttributes(), b->GetAttributes()) ||
        !SameTree(a->GetChildren(), b->GetChildren()))
      return false;
  }
  return !a && !b;
}

// Encodings the parser knows itself; the toolkit maps others through a
// table of its own, which has gaps.
bool IsParserEncoding(const wxString& label) {
  const wxString lower = label.Lower();
  return lower == "utf-8" || lower == "utf-16" || lower == "iso-8859-1" || lower == "us-ascii";
}

void SameAsToolkit(const uint8_t* data, size_t size) {
  if (size >= kToolkitPiece) return;
  const char* bytes = reinterpret_cast<const char*>(data);
  wxXmlDocument toolkit;
  bool toolkitRead;
  {
    wxLogNull quiet;
    wxMemoryInputStream in(bytes, size);
    toolkitRead = toolkit.Load(in);
  }
  wxXmlDocument own;
  const bool ownRead = ReadXmlDocument(own, bytes, size);
  if (!toolkitRead || !ownRead) {
    FUZZ_CHECK(toolkitRead == ownRead ||
               std::string(bytes, size).find("encoding") != std::string::npos);
    return;
  }
  if (!IsParserEncoding(toolkit.GetFileEncoding())) return;
  FUZZ_CHECK(own.GetVersion() == toolkit.GetVersion());
  FUZZ_CHECK(own.GetFileEncoding() == toolkit.GetFileEncoding());
  FUZZ_CHECK(own.GetDoctype().GetFullString() == toolkit.GetDoctype().GetFullString());
  FUZZ_CHECK(SameTree(own.GetDocumentNode(), toolkit.GetDocumentNode()));
}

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
  SameAsToolkit(data, size);
  return 0;
}
