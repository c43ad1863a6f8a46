#include "settings/xml_reader.h"

#include <wx/strconv.h>

#include <expat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace {

wxString FromParser(const XML_Char* text) { return text ? wxString(text, wxConvUTF8) : wxString(); }

wxString FromParser(const XML_Char* text, size_t length) {
  return wxString(text, wxConvUTF8, length);
}

bool IsBlankOnly(const XML_Char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Receives the parser's events and grows the tree. Text is kept as the
// parser's UTF-8 bytes until its node is complete, then converted once.
class TreeBuilder {
 public:
  explicit TreeBuilder(XML_Parser parser)
      : parser_(parser),
        root_(new wxXmlNode(wxXML_DOCUMENT_NODE, wxString())),
        node_(root_.get()) {}

  static void XMLCALL OnStartElement(void* self, const XML_Char* name,
                                     const XML_Char** attributes) {
    static_cast<TreeBuilder*>(self)->StartElement(name, attributes);
  }
  static void XMLCALL OnEndElement(void* self, const XML_Char*) {
    static_cast<TreeBuilder*>(self)->EndElement();
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    static_cast<TreeBuilder*>(self)->Text(text, length);
  }
  static void XMLCALL OnStartCData(void* self) { static_cast<TreeBuilder*>(self)->StartCData(); }
  static void XMLCALL OnEndCData(void* self) { static_cast<TreeBuilder*>(self)->EndText(); }
  static void XMLCALL OnComment(void* self, const XML_Char* text) {
    auto* builder = static_cast<TreeBuilder*>(self);
    builder->Add(new wxXmlNode(wxXML_COMMENT_NODE, "comment", FromParser(text), builder->Line()));
  }
  static void XMLCALL OnInstruction(void* self, const XML_Char* target, const XML_Char* data) {
    auto* builder = static_cast<TreeBuilder*>(self);
    builder->Add(
        new wxXmlNode(wxXML_PI_NODE, FromParser(target), FromParser(data), builder->Line()));
  }
  // Everything no other handler takes; of it only the XML declaration
  // matters. Its values are found as the toolkit's reader finds them:
  // "name=" followed by a quote, up to the next of that quote.
  static void XMLCALL OnOther(void* self, const XML_Char* text, int length) {
    static const char kDeclaration[] = "<?xml ";
    const size_t prefix = sizeof kDeclaration - 1;
    if (length <= static_cast<int>(prefix) || std::memcmp(text, kDeclaration, prefix) != 0) return;
    auto* builder = static_cast<TreeBuilder*>(self);
    const wxString declaration = FromParser(text, static_cast<size_t>(length));
    DeclaredValue(declaration, "encoding=", builder->encoding_);
    DeclaredValue(declaration, "version=", builder->version_);
  }
  static void XMLCALL OnStartDoctype(void* self, const XML_Char* name, const XML_Char* systemId,
                                     const XML_Char* publicId, int) {
    auto* builder = static_cast<TreeBuilder*>(self);
    builder->doctype_ = std::make_unique<wxXmlDoctype>(FromParser(name), FromParser(systemId),
                                                       FromParser(publicId));
  }

  void MoveInto(wxXmlDocument& document) {
    EndText();
    if (!version_.empty()) document.SetVersion(version_);
    if (!encoding_.empty()) document.SetFileEncoding(encoding_);
    if (doctype_) document.SetDoctype(*doctype_);
    document.SetDocumentNode(root_.release());
  }

 private:
  static void DeclaredValue(const wxString& declaration, const wxString& name, wxString& value) {
    const int at = declaration.Find(name);
    if (at == wxNOT_FOUND) return;
    const size_t quote = static_cast<size_t>(at) + name.length();
    if (quote >= declaration.length()) return;
    value = declaration.Mid(quote + 1).BeforeFirst(declaration[quote]);
  }

  int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser_)); }

  // Every node but text continuing the open text node goes after the last
  // child of the open element.
  void Add(wxXmlNode* node) {
    EndText();
    node_->InsertChildAfter(node, lastChild_);
    lastChild_ = node;
  }

  void StartElement(const XML_Char* name, const XML_Char** attributes) {
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, FromParser(name), wxString(), Line());
    // Linked from the last to the first: adding each one to the node would
    // walk the whole list every time.
    size_t count = 0;
    while (attributes[count]) count += 2;
    wxXmlAttribute* first = nullptr;
    for (size_t i = count; i > 0; i -= 2)
      first =
          new wxXmlAttribute(FromParser(attributes[i - 2]), FromParser(attributes[i - 1]), first);
    element->SetAttributes(first);
    Add(element);
    node_ = element;
    lastChild_ = nullptr;
  }

  void EndElement() {
    EndText();
    lastChild_ = node_;
    node_ = node_->GetParent();
  }

  void StartCData() {
    Add(new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", wxString(), Line()));
    text_ = lastChild_;
  }

  void Text(const XML_Char* text, int length) {
    if (!text_) {
      // Blanks that would begin a text node are layout, not content.
      if (IsBlankOnly(text, length)) return;
      Add(new wxXmlNode(wxXML_TEXT_NODE, "text", wxString(), Line()));
      text_ = lastChild_;
    }
    pending_.append(text, static_cast<size_t>(length));
  }

  void EndText() {
    if (!text_) return;
    if (!pending_.empty()) text_->SetContent(FromParser(pending_.data(), pending_.size()));
    pending_.clear();
    text_ = nullptr;
  }

  XML_Parser parser_;
  std::unique_ptr<wxXmlNode> root_;
  wxXmlNode* node_;
  wxXmlNode* lastChild_ = nullptr;
  // The text or CDATA node still receiving text, and the text so far.
  wxXmlNode* text_ = nullptr;
  std::string pending_;
  wxString version_;
  wxString encoding_ = "UTF-8";
  std::unique_ptr<wxXmlDoctype> doctype_;
};

// Encodings the parser does not know itself, one byte per character, read
// through the toolkit's converters.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  // A name the toolkit does not know reads as Latin-1 there too.
  wxCSConv conversion(FromParser(name));
  info->map[0] = 0;
  for (int byte = 1; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[4] = {};
    const size_t length = conversion.ToWChar(out, 4, &in, 1);
    info->map[byte] = length == 1 ? static_cast<int>(out[0]) : -1;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

bool ReadXmlDocument(wxXmlDocument& document, const char* data, size_t size) {
  if (size > static_cast<size_t>(INT_MAX)) return false;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) return false;
  TreeBuilder builder(parser.get());
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), TreeBuilder::OnStartElement, TreeBuilder::OnEndElement);
  XML_SetCharacterDataHandler(parser.get(), TreeBuilder::OnText);
  XML_SetCdataSectionHandler(parser.get(), TreeBuilder::OnStartCData, TreeBuilder::OnEndCData);
  XML_SetCommentHandler(parser.get(), TreeBuilder::OnComment);
  XML_SetProcessingInstructionHandler(parser.get(), TreeBuilder::OnInstruction);
  // Like the toolkit's reader, which has one: it also keeps references to
  // entities of the document type from being expanded.
  XML_SetDefaultHandler(parser.get(), TreeBuilder::OnOther);
  XML_SetDoctypeDeclHandler(parser.get(), TreeBuilder::OnStartDoctype, nullptr);
  XML_SetUnknownEncodingHandler(parser.get(), OnUnknownEncoding, nullptr);
  // All at once: fed in pieces, the parser scans a token cut by a piece's
  // end again from its start with each further piece.
  if (XML_Parse(parser.get(), data, static_cast<int>(size), XML_TRUE) != XML_STATUS_OK)
    return false;
  builder.MoveInto(document);
  return true;
}

bool ReadsAsUtf8XmlName(const wxString& name) {
  if (name.empty()) return false;
  const std::string element = "<" + std::string(name.utf8_str()) + "/>";
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate("UTF-8"));
  return parser && XML_Parse(parser.get(), element.data(), static_cast<int>(element.size()),
                             XML_TRUE) == XML_STATUS_OK;
}
