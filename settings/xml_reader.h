// Reads XML text into a wxXmlDocument in time linear in its length.
//
// The toolkit's own reader (wxXmlDocument::Load) copies a text node's whole
// content again for every piece the parser hands over (cut at each line
// break, each reference and each kilobyte), makes the parser scan a long
// comment or tag again for each kilobyte, and walks an element's attribute
// list for each attribute: a settings file of a few hundred kilobytes took
// from seconds to minutes. This reader builds the same nodes from the same
// parser (expat) without those costs.
#pragma once

#include <wx/xml/xml.h>

#include <cstddef>

// Replaces the content of `document` with the tree of `data`: the same node
// kinds, names, contents, attributes, line numbers, version, encoding label
// and document type as the toolkit's reader gives with its default flags. A
// piece of text that holds only blanks, tabs and line breaks is dropped when
// it would begin a text node; the encoding label is "UTF-8" when the
// declaration names none. False when `data` is not well-formed XML; the
// document is then left as it was.
bool ReadXmlDocument(wxXmlDocument& document, const char* data, size_t size);

// True when `name` reads as an element name from a UTF-8 file. A file in
// another encoding may give names the parser refuses in UTF-8 (it takes
// "\u00B5" in an ISO-8859-1 name, but not in a UTF-8 one).
bool ReadsAsUtf8XmlName(const wxString& name);
