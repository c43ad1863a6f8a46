#include "settings/plist.h"

#include "settings/xml_reader.h"

#include <wx/log.h>
#include <wx/stream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// wxXmlDocument::Save in 3.2 indents by `indentstep` spaces per level; the
// file layout wants two.
constexpr int kIndentStep = 2;

// Elements made by NewDictionary that no document owns yet. The view that
// made one deletes it unless it has been stored somewhere in the meantime;
// tracking them here (rather than asking the node for a parent) stays right
// when a detached parent holding a detached child is deleted first.
class DetachedNodes {
 public:
  void Add(wxXmlNode* node) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.insert(node);
  }
  // True when `node` was detached (and is no longer tracked).
  bool Take(wxXmlNode* node) {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_.erase(node) > 0;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<wxXmlNode*> nodes_;
};

DetachedNodes& Detached() {
  static DetachedNodes nodes;
  return nodes;
}

wxXmlNode* NewElement(const wxString& name) { return new wxXmlNode(wxXML_ELEMENT_NODE, name); }

bool IsXmlChar(wxUint32 c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool HasOnlyXmlChars(const wxString& text) {
  for (wxUniChar c : text)
    if (!IsXmlChar(c.GetValue())) return false;
  return true;
}

// The white space the toolkit's parser drops when a piece of text holds
// nothing else.
bool IsParserBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t LeadingBlankLength(const wxString& text) {
  size_t length = 0;
  for (wxUniChar c : text) {
    if (!IsParserBlank(c)) break;
    ++length;
  }
  return length;
}

// The parser hands text over in pieces, cut at line breaks, at references
// (as "&lt;" or "&#xD;"), before "]" and at its buffer's end, and drops every
// piece that is only white space until one holds something else; where the
// cuts fall is its business. Leading white space is therefore never stored.
wxString WithoutLeadingBlanks(const wxString& text) { return text.Mid(LeadingBlankLength(text)); }

size_t TrailingBlankLength(const wxString& text) {
  size_t length = 0;
  for (auto it = text.rbegin(); it != text.rend() && IsParserBlank(*it); ++it) ++length;
  return length;
}

// CDATA keeps white space as it is, but cannot hold its own end marker, and
// the parser turns a carriage return in it into a line feed.
bool FitsInCData(const wxString& text) { return !text.Contains("]]>") && !text.Contains("\r"); }

wxXmlNode* NewTextElement(const wxString& name, const wxString& text) {
  wxXmlNode* element = NewElement(name);
  element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), StorableText(text)));
  return element;
}

// Visits `root` and every node below it, depth first, without recursion.
template <typename Visit>
void ForEachNode(wxXmlNode* root, Visit visit) {
  wxXmlNode* node = root;
  while (node) {
    visit(node);
    if (node->GetChildren()) {
      node = node->GetChildren();
      continue;
    }
    while (node != root && !node->GetNext()) node = node->GetParent();
    if (node == root) break;
    node = node->GetNext();
  }
}

bool IsUtf8Label(const wxString& encoding) {
  const wxString lower = encoding.Lower();
  return lower.empty() || lower == "utf-8" || lower == "utf8";
}

// `name` with each character that would keep it from reading as a name in
// UTF-8 replaced by "_".
wxString Utf8XmlName(const wxString& name) {
  if (ReadsAsUtf8XmlName(name)) return name;
  wxString mended;
  for (wxUniChar c : name) mended += ReadsAsUtf8XmlName(mended + c) ? wxString(c) : wxString("_");
  return mended.empty() ? wxString("_") : mended;
}

// Makes the names of a node read from a file in another encoding read in
// UTF-8: an element keeps its place and content under the mended name; an
// attribute (no property list has any) or a processing instruction whose
// name would not read is left out.
void MendForeignNames(wxXmlNode* node, std::vector<wxXmlNode*>& dropped) {
  if (node->GetType() == wxXML_PI_NODE) {
    if (!ReadsAsUtf8XmlName(node->GetName())) dropped.push_back(node);
    return;
  }
  if (node->GetType() != wxXML_ELEMENT_NODE) return;
  node->SetName(Utf8XmlName(node->GetName()));
  wxXmlAttribute* previous = nullptr;
  for (wxXmlAttribute* attribute = node->GetAttributes(); attribute;) {
    wxXmlAttribute* next = attribute->GetNext();
    if (ReadsAsUtf8XmlName(attribute->GetName())) {
      previous = attribute;
    } else {
      if (previous)
        previous->SetNext(next);
      else
        node->SetAttributes(next);
      attribute->SetNext(nullptr);
      delete attribute;
    }
    attribute = next;
  }
}

// What WritePlist must change in a node so that the written file parses
// again; `apply` false only asks whether anything would change.
bool RepairNode(wxXmlNode* node, bool apply, std::vector<wxXmlNode*>& dropped) {
  bool changed = false;
  switch (node->GetType()) {
    case wxXML_ELEMENT_NODE:
      for (wxXmlAttribute* attribute = node->GetAttributes(); attribute;
           attribute = attribute->GetNext()) {
        if (HasOnlyXmlChars(attribute->GetValue())) continue;
        changed = true;
        if (apply) attribute->SetValue(XmlSafeText(attribute->GetValue()));
      }
      break;
    case wxXML_TEXT_NODE: {
      if (!HasOnlyXmlChars(node->GetContent())) {
        changed = true;
        if (apply) node->SetContent(XmlSafeText(node->GetContent()));
      }
      // Text between elements (no property list has any) is followed by the
      // layout's line break and indentation, which the parser adds to it:
      // without trimming, every save would add another line.
      const wxXmlNode* next = node->GetNext();
      const size_t trailing = TrailingBlankLength(node->GetContent());
      if (next && next->GetType() != wxXML_TEXT_NODE && trailing > 0) {
        changed = true;
        if (apply) {
          node->SetContent(node->GetContent().Left(node->GetContent().length() - trailing));
          if (node->GetContent().empty()) dropped.push_back(node);
        }
      }
      // Leading blanks do not survive the next reading either: the parser
      // drops a blank piece of text that comes before a line break or an
      // escaped character (which is also why stored text has none).
      const size_t leading = LeadingBlankLength(node->GetContent());
      if (leading > 0 && leading < node->GetContent().length()) {
        changed = true;
        if (apply) node->SetContent(node->GetContent().Mid(leading));
      }
      break;
    }
    case wxXML_CDATA_SECTION_NODE:
      if (!HasOnlyXmlChars(node->GetContent()) || !FitsInCData(node->GetContent())) {
        changed = true;
        if (apply) {
          node->SetContent(XmlSafeText(node->GetContent()));
          if (!FitsInCData(node->GetContent())) node->SetType(wxXML_TEXT_NODE);
        }
      }
      break;
    case wxXML_COMMENT_NODE: {
      const wxString& text = node->GetContent();
      if (!HasOnlyXmlChars(text) || text.Contains("--") || text.EndsWith("-")) {
        changed = true;
        if (apply) dropped.push_back(node);
      }
      break;
    }
    case wxXML_PI_NODE:
      if (!HasOnlyXmlChars(node->GetContent()) || node->GetContent().Contains("?>")) {
        changed = true;
        if (apply) dropped.push_back(node);
      }
      break;
    default:
      break;
  }
  return changed;
}

bool NeedsRepair(const wxXmlDocument& document) {
  if (!IsUtf8Label(document.GetFileEncoding())) return true;
  bool needed = false;
  std::vector<wxXmlNode*> none;
  ForEachNode(document.GetDocumentNode(), [&](wxXmlNode* node) {
    if (!needed) needed = RepairNode(node, false, none);
  });
  return needed;
}

void Repair(wxXmlDocument& document) {
  std::vector<wxXmlNode*> dropped;
  if (!IsUtf8Label(document.GetFileEncoding())) {
    document.SetFileEncoding("utf-8");
    ForEachNode(document.GetDocumentNode(),
                [&](wxXmlNode* node) { MendForeignNames(node, dropped); });
    const wxXmlDoctype& doctype = document.GetDoctype();
    if (!doctype.GetRootName().empty() && !ReadsAsUtf8XmlName(doctype.GetRootName()))
      document.SetDoctype(wxXmlDoctype(Utf8XmlName(doctype.GetRootName()),
                                       doctype.GetSystemId(), doctype.GetPublicId()));
  }
  ForEachNode(document.GetDocumentNode(),
              [&](wxXmlNode* node) { RepairNode(node, true, dropped); });
  // A node may be left out for its name and for its content.
  std::sort(dropped.begin(), dropped.end());
  dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
  for (wxXmlNode* node : dropped) {
    node->GetParent()->RemoveChild(node);
    delete node;
  }
}

bool StartsWithAt(const char* data, size_t size, size_t at, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return at <= size && size - at >= length && std::memcmp(data + at, prefix, length) == 0;
}

// Position just past the first `marker` at or after `from`, or `size`.
size_t PastMarker(const char* data, size_t size, size_t from, const char* marker) {
  const size_t length = std::strlen(marker);
  for (size_t i = from; i + length <= size; ++i)
    if (std::memcmp(data + i, marker, length) == 0) return i + length;
  return size;
}

bool IsElementNamed(const wxXmlNode* node, const char* name) {
  return node && node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

wxXmlNode* SuitableDictNode(wxXmlNode* node) {
  if (!node) return nullptr;
  if (node->GetName() == "dict") return node;
  if (node->GetName() == "plist" && node->GetChildren() && node->GetChildren()->GetName() == "dict")
    return node->GetChildren();
  return nullptr;
}

bool IsSelfOrAncestor(const wxXmlNode* candidate, const wxXmlNode* node) {
  for (const wxXmlNode* n = node; n; n = n->GetParent())
    if (n == candidate) return true;
  return false;
}

}  // namespace

NWObject::~NWObject() = default;

NWDictionary::NWDictionary(wxXmlNode* node) : node_(SuitableDictNode(node)) {}

NWDictionary::~NWDictionary() {
  if (ownsDetachedNode_ && node_ && Detached().Take(node_)) delete node_;
}

wxXmlNode* NWDictionary::FindKeyNode(const wxString& key) const {
  if (!node_) return nullptr;
  for (wxXmlNode* child = node_->GetChildren(); child; child = child->GetNext()) {
    if (child->GetName() == "key" && NodeText(child) == key) return child;
  }
  return nullptr;
}

wxXmlNode* NWDictionary::GetValueNode(const wxString& key) const {
  wxXmlNode* keyNode = FindKeyNode(key);
  return keyNode ? keyNode->GetNext() : nullptr;
}

void NWDictionary::SetValueNode(wxXmlNode* value, const wxString& key) {
  if (!node_ || !value || node_->GetName() != "dict") return;
  // A dictionary cannot hold itself or one of its ancestors.
  if (IsSelfOrAncestor(value, node_)) return;

  Detached().Take(value);
  if (wxXmlNode* oldParent = value->GetParent()) oldParent->RemoveChild(value);

  // The key as stored, so that storing under it again replaces the value.
  const wxString storedKey = StorableText(key);
  if (wxXmlNode* keyNode = FindKeyNode(storedKey)) {
    if (wxXmlNode* oldValue = keyNode->GetNext()) {
      node_->RemoveChild(oldValue);
      delete oldValue;
    }
    node_->InsertChildAfter(value, keyNode);
    return;
  }
  node_->AddChild(NewTextElement("key", storedKey));
  node_->AddChild(value);
}

wxString NWDictionary::GetString(const wxString& key) const { return NodeText(GetValueNode(key)); }

int NWDictionary::GetInt(const wxString& key) const {
  const wxString text = GetString(key);
  if (text.empty()) return -1;
  const wxScopedCharBuffer bytes = text.utf8_str();
  errno = 0;
  long value = std::strtol(bytes.data(), nullptr, 10);
  // strtol saturates on overflow; saturate the same way at 32 bits.
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

void NWDictionary::SetString(const wxString& value, const wxString& key) {
  if (!node_) return;
  SetValueNode(NewTextElement("string", value), key);
}

void NWDictionary::SetInt(int value, const wxString& key) {
  if (!node_) return;
  SetValueNode(NewTextElement("integer", wxString::Format("%d", value)), key);
}

NWArray::~NWArray() = default;

wxString NWArray::GetItem(size_t index) const {
  if (!node_) return wxString();
  wxXmlNode* child = node_->GetChildren();
  for (size_t i = 0; child && i < index; ++i) child = child->GetNext();
  return NodeText(child);
}

size_t NWArray::GetCount() const {
  size_t count = 0;
  if (node_)
    for (wxXmlNode* child = node_->GetChildren(); child; child = child->GetNext()) ++count;
  return count;
}

wxArrayString NWArray::GetItems() const {
  wxArrayString items;
  if (node_)
    for (wxXmlNode* child = node_->GetChildren(); child; child = child->GetNext())
      items.Add(NodeText(child));
  return items;
}

wxString NodeText(const wxXmlNode* node) { return node ? node->GetNodeContent() : wxString(); }

std::unique_ptr<NWDictionary> DictionaryFromNode(wxXmlNode* node) {
  if (!SuitableDictNode(node)) return nullptr;
  return std::make_unique<NWDictionary>(node);
}

std::unique_ptr<NWDictionary> NewDictionary() {
  wxXmlNode* node = NewElement("dict");
  Detached().Add(node);
  auto view = std::make_unique<NWDictionary>(node);
  view->ownsDetachedNode_ = true;
  return view;
}

std::unique_ptr<NWDictionary> NewPlistDocument(wxXmlDocument& document) {
  document.SetVersion("1.0");
  document.SetFileEncoding("utf-8");
  wxXmlNode* plist = NewElement("plist");
  plist->AddAttribute("version", "1.0");
  document.SetRoot(plist);  // deletes the old root element
  plist->AddChild(NewElement("dict"));
  return std::make_unique<NWDictionary>(plist);
}

std::unique_ptr<NWArray> ArrayFromNode(wxXmlNode* node) {
  if (!IsElementNamed(node, "array")) return nullptr;
  return std::make_unique<NWArray>(node);
}

wxString XmlSafeText(const wxString& text) {
  if (HasOnlyXmlChars(text)) return text;
  wxString safe;
  safe.reserve(text.length());
  for (wxUniChar c : text)
    if (IsXmlChar(c.GetValue())) safe += c;
  return safe;
}

wxString StorableText(const wxString& text) { return WithoutLeadingBlanks(XmlSafeText(text)); }

bool IsParseablePlistText(const char* data, size_t size) {
  if (size > kMaxPlistFileSize) return false;
  int depth = 0;
  size_t i = 0;
  while (i < size) {
    const void* next = std::memchr(data + i, '<', size - i);
    if (!next) break;
    i = static_cast<size_t>(static_cast<const char*>(next) - data);
    if (StartsWithAt(data, size, i, "<!--")) {
      i = PastMarker(data, size, i + 4, "-->");
    } else if (StartsWithAt(data, size, i, "<![CDATA[")) {
      i = PastMarker(data, size, i + 9, "]]>");
    } else if (StartsWithAt(data, size, i, "<?")) {
      i = PastMarker(data, size, i + 2, "?>");
    } else if (StartsWithAt(data, size, i, "<!")) {
      // A document type declaration, with its internal subset in brackets.
      // Entities are refused outright: their replacement text may hold
      // elements, nested as deep as the chain of entities is long.
      int brackets = 0;
      char quote = 0;
      size_t j = i + 2;
      for (; j < size; ++j) {
        const char c = data[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          if (brackets > 0) --brackets;
        } else if (c == '<' && StartsWithAt(data, size, j, "<!ENTITY")) {
          return false;
        } else if (c == '>' && brackets == 0) {
          break;
        }
      }
      i = j + 1;
    } else if (StartsWithAt(data, size, i, "</")) {
      // Never below zero: a stray end tag stops the parser right there.
      if (depth > 0) --depth;
      i = PastMarker(data, size, i + 2, ">");
    } else {
      char quote = 0;
      size_t j = i + 1;
      for (; j < size; ++j) {
        const char c = data[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      const bool empty = j < size && data[j - 1] == '/';
      if (!empty && ++depth > kMaxPlistDepth) return false;
      i = j + 1;
    }
  }
  return true;
}

bool LoadPlistBytes(wxXmlDocument& document, const char* data, size_t size) {
  if (!IsParseablePlistText(data, size)) return false;
  wxLogNull quiet;
  return ReadXmlDocument(document, data, size);
}

bool LoadPlistFile(wxXmlDocument& document, const wxString& path, wxString* problem) {
  if (problem) problem->clear();
  // By its UTF-8 name: a narrow name would be read in the system code page.
  std::ifstream in(std::filesystem::u8path(path.utf8_str().data()), std::ios::binary);
  if (!in) return false;
  // Read up to one byte more than allowed, which tells a file that is too
  // large whatever its size (a device or a pipe has none).
  std::string bytes;
  char buffer[64 * 1024];
  while (bytes.size() <= kMaxPlistFileSize && in) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  if (bytes.size() > kMaxPlistFileSize) {
    if (problem) *problem = wxString::Format("it is larger than %zu MB", kMaxPlistFileSize >> 20);
    return false;
  }
  return LoadPlistBytes(document, bytes.data(), bytes.size());
}

bool WritePlist(const wxXmlDocument& document, wxOutputStream& stream) {
  if (!NeedsRepair(document)) return document.Save(stream, kIndentStep);
  wxXmlDocument repaired(document);
  Repair(repaired);
  return repaired.Save(stream, kIndentStep);
}
