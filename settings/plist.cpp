#include "settings/plist.h"

#include <wx/stream.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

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

wxXmlNode* NewElement(const wxString& name) {
  return new wxXmlNode(wxXML_ELEMENT_NODE, name);
}

wxXmlNode* NewTextElement(const wxString& name, const wxString& text) {
  wxXmlNode* element = NewElement(name);
  element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
  return element;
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

  if (wxXmlNode* keyNode = FindKeyNode(key)) {
    if (wxXmlNode* oldValue = keyNode->GetNext()) {
      node_->RemoveChild(oldValue);
      delete oldValue;
    }
    node_->InsertChildAfter(value, keyNode);
    return;
  }
  node_->AddChild(NewTextElement("key", key));
  node_->AddChild(value);
}

wxString NWDictionary::GetString(const wxString& key) const {
  return NodeText(GetValueNode(key));
}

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

wxString NodeText(const wxXmlNode* node) {
  return node ? node->GetNodeContent() : wxString();
}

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

bool WritePlist(const wxXmlDocument& document, wxOutputStream& stream) {
  return document.Save(stream, kIndentStep);
}
