// Property-list documents: light views over the "dict" and "array" elements
// of a wxXmlDocument. The document owns every node; a view never does (with
// one exception: a dictionary made by NewDictionary owns its element until
// that element is stored into a document).
//
// Not thread-safe: the owner of a document serialises access to it.
#pragma once

#include <wx/string.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <memory>

class wxOutputStream;

// Deepest element nesting a settings file may have. Real files nest about
// eight levels; the toolkit's document frees and writes its nodes
// recursively, so a file nested a hundred thousand levels deep would
// overflow the stack or take gigabytes to write.
inline constexpr int kMaxPlistDepth = 64;

class NWObject {
 public:
  NWObject() = default;
  NWObject(const NWObject&) = delete;
  NWObject& operator=(const NWObject&) = delete;
  virtual ~NWObject();
};

class NWDictionary : public NWObject {
 public:
  // A view on `node` when it is a "dict", on its first child when it is a
  // "plist" whose first child is a "dict"; an empty view otherwise.
  explicit NWDictionary(wxXmlNode* node);
  ~NWDictionary() override;

  // The viewed "dict" element, or nullptr for an empty view.
  wxXmlNode* GetNode() const { return node_; }
  bool IsEmpty() const { return node_ == nullptr; }

  // First child named "key" whose text equals `key`.
  wxXmlNode* FindKeyNode(const wxString& key) const;
  // The node right after FindKeyNode(key), whatever its kind.
  wxXmlNode* GetValueNode(const wxString& key) const;
  // Replaces the value of `key` in place, or appends a key/value pair. The
  // dictionary takes ownership of `value` (a detached node, or one moved from
  // elsewhere). Ignored on an empty view.
  void SetValueNode(wxXmlNode* value, const wxString& key);

  wxString GetString(const wxString& key) const;
  // -1 for a missing or empty value, else what strtol reads in base 10
  // (0 for a text that does not start with a number).
  int GetInt(const wxString& key) const;
  void SetString(const wxString& value, const wxString& key);
  void SetInt(int value, const wxString& key);

 private:
  friend std::unique_ptr<NWDictionary> NewDictionary();
  wxXmlNode* node_ = nullptr;
  // Set for dictionaries from NewDictionary: the element is deleted with the
  // view if it was never stored into a document.
  bool ownsDetachedNode_ = false;
};

class NWArray : public NWObject {
 public:
  explicit NWArray(wxXmlNode* node) : node_(node) {}
  ~NWArray() override;

  wxXmlNode* GetNode() const { return node_; }
  // Text of the child at `index`, counting every child node (comments too).
  wxString GetItem(size_t index) const;
  size_t GetCount() const;
  wxArrayString GetItems() const;

 private:
  wxXmlNode* node_ = nullptr;
};

// The text of an element: the content of its first text or CDATA child.
wxString NodeText(const wxXmlNode* node);

// nullptr unless `node` is a "dict", or a "plist" whose first child is a "dict".
std::unique_ptr<NWDictionary> DictionaryFromNode(wxXmlNode* node);
// A new, detached, empty "dict" element and its view (see NWDictionary).
std::unique_ptr<NWDictionary> NewDictionary();
// Resets `document` to <plist version="1.0"><dict/></plist> (version "1.0",
// encoding label "utf-8") and returns the view of the top-level "dict".
// Every earlier node and view of the document becomes invalid.
std::unique_ptr<NWDictionary> NewPlistDocument(wxXmlDocument& document);
// nullptr unless `node` is an "array".
std::unique_ptr<NWArray> ArrayFromNode(wxXmlNode* node);

// `text` without the characters an XML 1.0 document cannot hold: control
// characters other than tab, line feed and carriage return, lone surrogate
// halves, U+FFFE and U+FFFF. A file holding one of them no longer parses.
wxString XmlSafeText(const wxString& text);
// What NWDictionary::SetString stores for a text (value or key), so that it
// reads back the same once the document is written and parsed again:
// XmlSafeText without leading white space (blanks, tabs, line breaks), which
// the toolkit's parser does not reliably give back.
wxString StorableText(const wxString& text);

// Largest settings file that is read, in bytes. Real ones are a few
// kilobytes; a file of megabytes is no settings file, and reading it would
// hold the start for minutes.
inline constexpr size_t kMaxPlistFileSize = 1024 * 1024;

// Whether `data` may be handed to the XML parser at all: false when it is
// larger than kMaxPlistFileSize, when an element is nested deeper than
// kMaxPlistDepth or the text declares entities (which could expand into
// such nesting). A cheap scan of the
// bytes; it does not decide whether they are well-formed.
bool IsParseablePlistText(const char* data, size_t size);
// Parses a settings file's bytes into `document`, with the toolkit's log
// quiet (no error dialog). False for text that is not well-formed XML and
// for text IsParseablePlistText refuses; the document's content is then
// unspecified and the caller resets it.
bool LoadPlistBytes(wxXmlDocument& document, const char* data, size_t size);
// The same for the file at `path`; false also when it cannot be read.
// config.plist, profiles.cfg and theme.cfg are all read through here. A
// file larger than kMaxPlistFileSize is refused without reading it whole;
// `problem` (when given) then says so, for the message about the file, and
// is empty otherwise.
bool LoadPlistFile(wxXmlDocument& document, const wxString& path, wxString* problem = nullptr);

// Writes `document` in the property-list layout: declaration line, one
// element per line indented by two spaces per level, final line break.
// Whatever the nodes hold, the result parses again: characters XML cannot
// hold are left out, a CDATA section or comment that cannot be written as
// such is written as text or left out, and a document read from a file in
// another encoding is written in UTF-8. Text standing between elements
// loses its trailing white space, so that a document read back from what
// was written is written the same again.
bool WritePlist(const wxXmlDocument& document, wxOutputStream& stream);
