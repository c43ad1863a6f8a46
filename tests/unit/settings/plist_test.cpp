#include "settings/plist.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Parses `xml` the way the settings files are read (default flags).
bool Parse(wxXmlDocument& doc, const std::string& xml) {
  // Silences wxWidgets' log messages while it lives, since several tests parse text that may fail.
  // The stream reads xml's bytes in place, and the string outlives the call.
  wxLogNull quiet;
  wxMemoryInputStream in(xml.data(), xml.size());
  return doc.Load(in, "UTF-8");
}

std::string Written(const wxXmlDocument& doc) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(WritePlist(doc, out));
  // The string gets its full length first, because CopyTo fills an existing buffer and copies no
  // more than the size it is given.
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

int CountKeys(const NWDictionary& dict, const wxString& key) {
  int count = 0;
  // Walks the children itself and not through FindKeyNode, which stops at the first match and so
  // could not show a duplicate. Keys inside nested dictionaries are not counted.
  for (wxXmlNode* n = dict.GetNode()->GetChildren(); n; n = n->GetNext())
    if (n->GetName() == "key" && NodeText(n) == key) ++count;
  return count;
}

TEST(Plist, NewKeyIsAppendedAndStoringAgainReplacesInPlace) {
  wxXmlDocument doc;
  auto root = NewPlistDocument(doc);
  // The value comes first and the key second. The third call finds "A" again and replaces "1" by
  // "3" in place, so A still stands before B when written.
  root->SetString("1", "A");
  root->SetString("2", "B");
  root->SetString("3", "A");
  EXPECT_EQ(CountKeys(*root, "A"), 1);
  EXPECT_EQ(Written(doc),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "  <dict>\n"
            "    <key>A</key>\n"
            "    <string>3</string>\n"
            "    <key>B</key>\n"
            "    <string>2</string>\n"
            "  </dict>\n"
            "</plist>\n");
}

TEST(Plist, DuplicateKeyOnlyFirstEntryIsFoundAndReplaced) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc,
                    "<dict><key>A</key><string>first</string>"
                    "<key>A</key><string>second</string></dict>"));
  NWDictionary dict(doc.GetRoot());
  EXPECT_EQ(dict.GetString("A"), "first");
  dict.SetString("new", "A");
  EXPECT_EQ(dict.GetString("A"), "new");
  // The children are now key A, "new", key A, "second". Two steps from the first child reach the
  // second key, whose value must be untouched.
  wxXmlNode* second = dict.GetNode()->GetChildren()->GetNext()->GetNext();
  EXPECT_EQ(NodeText(second->GetNext()), "second");
}

TEST(Plist, StringValueEqualToAKeyNameIsNotAKey) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc,
                    "<dict><key>A</key><string>B</string>"
                    "<key>B</key><string>b</string></dict>"));
  NWDictionary dict(doc.GetRoot());
  // The text "B" occurs first as the value of A. A search that compared text without looking at
  // the element name would stop there and take the key that follows for the value.
  EXPECT_EQ(dict.GetString("B"), "b");
  dict.SetString("changed", "B");
  EXPECT_EQ(dict.GetString("A"), "B");
  EXPECT_EQ(dict.GetString("B"), "changed");
  EXPECT_EQ(CountKeys(dict, "B"), 1);
}

TEST(Plist, GetIntRules) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc,
                    "<dict>"
                    "<key>empty</key><string></string>"
                    "<key>minus</key><integer>-1</integer>"
                    "<key>letters</key><string>abc</string>"
                    "<key>digitsThenLetters</key><string>12abc</string>"
                    "<key>spaceSign</key><string> +7</string>"
                    "<key>int</key><integer>42</integer>"
                    "<key>huge</key><string>99999999999</string>"
                    "<key>hugeNegative</key><string>-99999999999</string>"
                    "<key>nested</key><dict><key>x</key><string>5</string></dict>"
                    "</dict>"));
  NWDictionary dict(doc.GetRoot());
  // -1 stands for a missing key, an empty value or a nested dictionary, so a stored -1 cannot be
  // told from these. Other text is read as far as it is a number: "12abc" gives 12, " +7" gives 7
  // and "abc" gives 0. Numbers too large for an int stop at INT_MAX or INT_MIN.
  const struct {
    const char* key;
    int expected;
  } cases[] = {
      {"missing", -1},           {"empty", -1},    {"minus", -1}, {"letters", 0},
      {"digitsThenLetters", 12}, {"spaceSign", 7}, {"int", 42},   {"huge", INT_MAX},
      {"hugeNegative", INT_MIN}, {"nested", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(dict.GetInt(c.key), c.expected) << c.key;
  EXPECT_EQ(dict.GetString("int"), "42");
}

TEST(Plist, KeyAsLastChildHasNoValueAndLaterStoreFollowsIt) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc, "<plist><dict><key>A</key><string>a</string><key>B</key></dict></plist>"));
  auto dict = DictionaryFromNode(doc.GetRoot());
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->GetValueNode("B"), nullptr);
  EXPECT_EQ(dict->GetString("B"), "");
  EXPECT_EQ(dict->GetInt("B"), -1);
  // The key is already there without a value, so the store must place the new value right behind
  // it. Adding a second pair would leave the first key without one, and lookups stop at the first
  // key.
  dict->SetString("b", "B");
  EXPECT_EQ(CountKeys(*dict, "B"), 1);
  EXPECT_EQ(dict->GetString("B"), "b");
  EXPECT_EQ(dict->FindKeyNode("B")->GetNext()->GetName(), "string");
  EXPECT_EQ(dict->GetString("A"), "a");
}

TEST(Plist, ArrayItemsCountEveryChildIncludingComments) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc,
                    "<dict><key>list</key><array><string>a</string><!-- note -->"
                    "<integer>2</integer></array><key>d</key><dict/></dict>"));
  NWDictionary dict(doc.GetRoot());
  auto array = ArrayFromNode(dict.GetValueNode("list"));
  ASSERT_TRUE(array);
  // The comment between the two items takes index 1 and reads as an empty text, so positions
  // follow the children of the array and "2" is at index 2. An index past the end also gives an
  // empty text.
  wxArrayString items = array->GetItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "a");
  EXPECT_EQ(items[1], "");
  EXPECT_EQ(items[2], "2");
  EXPECT_EQ(array->GetItem(1), "");
  EXPECT_EQ(array->GetItem(3), "");
  EXPECT_FALSE(ArrayFromNode(dict.GetValueNode("d")));
  EXPECT_FALSE(ArrayFromNode(nullptr));
  EXPECT_TRUE(NWArray(nullptr).GetItems().empty());
}

TEST(Plist, DictionaryChoiceForRootNodes) {
  // Only the first child of a plist counts: with an array in front, the dictionary behind it is
  // not used. A bare dict is accepted as root, but a dict inside any other element is not.
  const struct {
    const char* xml;
    bool dictionary;
  } cases[] = {
      {"<plist version=\"1.0\"/>", false},
      {"<plist><array/><dict/></plist>", false},
      {"<plist><dict><key>k</key><string>v</string></dict></plist>", true},
      {"<dict><key>k</key><string>v</string></dict>", true},
      {"<other><dict/></other>", false},
  };
  for (const auto& c : cases) {
    wxXmlDocument doc;
    ASSERT_TRUE(Parse(doc, c.xml)) << c.xml;
    EXPECT_EQ(DictionaryFromNode(doc.GetRoot()) != nullptr, c.dictionary) << c.xml;
    // A view can be built on a node that is no dictionary; it is then empty, reads give an empty
    // text and stores have no effect, so callers need not test it first.
    NWDictionary view(doc.GetRoot());
    EXPECT_EQ(!view.IsEmpty(), c.dictionary) << c.xml;
    if (!c.dictionary) {
      view.SetString("v", "k");  // ignored
      EXPECT_EQ(view.GetString("k"), "") << c.xml;
    } else {
      EXPECT_EQ(view.GetString("k"), "v") << c.xml;
    }
  }
  EXPECT_FALSE(DictionaryFromNode(nullptr));
}

TEST(Plist, EmptyStringAndEmptyDictWrittenFormsReadBack) {
  wxXmlDocument doc;
  auto root = NewPlistDocument(doc);
  root->SetString("", "E");
  // The temporary view ends with this statement, after the tree has taken its node, so the
  // document keeps the element.
  root->SetValueNode(NewDictionary()->GetNode(), "D");
  const std::string bytes = Written(doc);
  EXPECT_NE(bytes.find("    <key>E</key>\n    <string></string>\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("    <key>D</key>\n    <dict/>\n"), std::string::npos) << bytes;

  wxXmlDocument again;
  ASSERT_TRUE(Parse(again, bytes));
  auto reread = DictionaryFromNode(again.GetRoot());
  ASSERT_TRUE(reread);
  // GetString gives an empty text for a missing key too, so the key node is what shows that the
  // empty value was really stored.
  EXPECT_NE(reread->FindKeyNode("E"), nullptr);
  EXPECT_EQ(reread->GetString("E"), "");
  EXPECT_TRUE(DictionaryFromNode(reread->GetValueNode("D")));
}

// Detached dictionaries belong to their view until stored; stored ones must
// survive the view, unstored ones (also nested) must be freed exactly once.
TEST(Plist, DetachedDictionaryOwnership) {
  wxXmlDocument doc;
  auto root = NewPlistDocument(doc);
  {
    auto section = NewDictionary();
    root->SetValueNode(section->GetNode(), "S");
    // The section is already part of the document here. View and document share one node, so the
    // number stored now must still be found after this view has gone.
    section->SetInt(5, "n");
  }
  auto section = DictionaryFromNode(root->GetValueNode("S"));
  ASSERT_TRUE(section);
  EXPECT_EQ(section->GetInt("n"), 5);
  {
    auto inner = NewDictionary();
    auto outer = NewDictionary();
    outer->SetValueNode(inner->GetNode(), "inner");
    outer.reset();  // frees inner's element too; inner's view must not free it again
  }
  // This one is not stored anywhere, so its view frees it at the end of the test. A wrong free has
  // no expectation of its own here; it shows as a crash or in a memory checker.
  auto lonely = NewDictionary();
  lonely->SetString("x", "y");
}

TEST(Plist, WrittenFileIsByteExact) {
  wxXmlDocument doc;
  ASSERT_TRUE(
      Parse(doc, "<plist version=\"1.0\"><dict><key>Old</key><string>o</string></dict></plist>"));
  auto root = NewPlistDocument(doc);  // discards what was read
  auto prefs = NewDictionary();
  root->SetValueNode(prefs->GetNode(), "Preferences");
  prefs->SetString("bin41", "MoviePath");
  prefs->SetInt(1, "MouseOutput");
  prefs->SetString("a<b&c>", "Name");
  // MouseOutput is stored a second time after Name, yet keeps its place before it; the new number
  // -12 replaces the 1.
  prefs->SetInt(-12, "MouseOutput");
  root->SetString("", "Empty");
  const char* expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<plist version=\"1.0\">\n"
      "  <dict>\n"
      "    <key>Preferences</key>\n"
      "    <dict>\n"
      "      <key>MoviePath</key>\n"
      "      <string>bin41</string>\n"
      "      <key>MouseOutput</key>\n"
      "      <integer>-12</integer>\n"
      "      <key>Name</key>\n"
      "      <string>a&lt;b&amp;c&gt;</string>\n"
      "    </dict>\n"
      "    <key>Empty</key>\n"
      "    <string></string>\n"
      "  </dict>\n"
      "</plist>\n";
  EXPECT_EQ(Written(doc), expected);
}

// A value typed or pasted into a field may hold anything; the file written
// from it must parse again and give back the value, less what XML cannot hold.
TEST(Plist, WrittenValuesAndKeysReadBackWhateverTheyHold) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the table holds characters beyond 16-bit wchar_t";
#endif
  // Characters that XML 1.0 does not allow are dropped one by one and their neighbours stay. A
  // parser turns a bare carriage return into a line feed, so for "\r" to come back it has to be
  // written as a character reference. White space is lost at the start of a value but kept at its
  // end.
  const struct {
    const wchar_t* value;
    const wchar_t* readBack;
  } cases[] = {
      {L"16:9\x01", L"16:9"},
      {L"a\x0B\x0C\x1F\x7F"
       L"b",
       L"a\x7F"
       L"b"},  // DEL is allowed
      {L"\x1B[1m", L"[1m"},
      {L"x\xFFFE\xFFFFy", L"xy"},
      {L"tab\there\r\nand line", L"tab\there\r\nand line"},
      {L"\x1F600 \U0001F600", L"\x1F600 \U0001F600"},  // beyond the BMP
      {L"a]]>b", L"a]]>b"},
      // The parser does not reliably give leading white space back.
      {L" ", L""},
      {L"\n  indented", L"indented"},
      {L"\t\t<!", L"<!"},
      {L" a\rb ", L"a\rb "},
      {L"", L""},
  };
  for (const auto& c : cases) {
    const wxString value(c.value), expected(c.readBack);
    EXPECT_EQ(StorableText(value), expected);
    wxXmlDocument doc;
    auto root = NewPlistDocument(doc);
    root->SetString(value, "value");
    // The "!" keeps the key from becoming empty where the value shrinks to nothing: " " is stored
    // under "!". Keys go through the same cleaning as values, which is why the lookup below uses
    // the expected text.
    root->SetString("key", value + "!");
    EXPECT_EQ(root->GetString("value"), expected);  // the same before and after writing
    const std::string bytes = Written(doc);
    wxXmlDocument again;
    ASSERT_TRUE(Parse(again, bytes)) << bytes;
    auto reread = DictionaryFromNode(again.GetRoot());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetString("value"), expected) << bytes;
    EXPECT_EQ(reread->GetString(expected + "!"), "key") << bytes;
    // An empty value is left out because its two written forms differ in bytes though not in
    // meaning.
    if (!expected.empty()) {
      EXPECT_EQ(Written(again), bytes);  // "<string/>" once read
    }
  }
  // A lone surrogate half can only come from a wide string.
  wxString lone("a");
  lone += wxUniChar(0xD800);
  EXPECT_EQ(XmlSafeText(lone + "b"), "ab");
}

// Nodes made without SetString (by hand, or read from a file in another
// encoding) are written so that the file parses again.
TEST(Plist, WriterRepairsWhatWouldNotParse) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(doc,
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                    "<plist><dict><key>k</key><string>caf\xE9</string></dict></plist>"));
  auto root = DictionaryFromNode(doc.GetRoot());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetString("k"), wxString::FromUTF8("caf\xC3\xA9"));
  root->SetString(wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC"), "k");  // not in Latin-1
  // Built by hand, so the control character passes by the cleaning in SetString and reaches the
  // writer. SetValueNode hands the node to the document, which frees it; the pointer stays usable
  // as long as the document lives.
  auto* raw = new wxXmlNode(wxXML_ELEMENT_NODE, "string");
  raw->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(),
                              wxString::FromUTF8("r\x02"
                                                 "aw")));
  root->SetValueNode(raw, "raw");
  auto* cdata = new wxXmlNode(wxXML_ELEMENT_NODE, "string");
  // "]]>" ends a CDATA section, so written as it stands it would cut the text after "x" and leave
  // "y" outside.
  cdata->AddChild(new wxXmlNode(wxXML_CDATA_SECTION_NODE, wxString(), "x]]>y"));
  root->SetValueNode(cdata, "cdata");
  // XML does not allow "--" inside a comment, so the writer has to change this text for the file
  // to parse.
  root->GetNode()->AddChild(new wxXmlNode(wxXML_COMMENT_NODE, wxString(), "a -- b"));
  raw->AddAttribute("note", wxString::FromUTF8("\x03q"));

  const std::string bytes = Written(doc);
  // The document was read as ISO-8859-1 but must be declared and written as UTF-8, since the new
  // value has no form in the old encoding.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u) << bytes;
  wxXmlDocument again;
  ASSERT_TRUE(Parse(again, bytes)) << bytes;
  auto reread = DictionaryFromNode(again.GetRoot());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->GetString("k"), wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC"));
  EXPECT_EQ(reread->GetString("raw"), "raw");
  EXPECT_EQ(reread->GetValueNode("raw")->GetAttribute("note"), "q");
  EXPECT_EQ(reread->GetString("cdata"), "x]]>y");
  // The document written from keeps what it held.
  EXPECT_EQ(NodeText(raw), wxString::FromUTF8("r\x02"
                                              "aw"));
}

// A file in another encoding can hold names that are well-formed there and
// not in UTF-8, the encoding every file is written in: the parser takes
// "\u00B5", "\u00AA" and "\u00BA" in ISO-8859-1 names, not in UTF-8 ones.
// What is written from such a file reads again, keeps its values, and is
// written the same once more.
TEST(Plist, WrittenFileOfAnotherEncodingReadsAgain) {
  const std::string declaration[] = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
      "<?xml version=\"1.0\" encoding=\"u-ft8\"?>",  // unknown: read byte for byte
  };
  const std::string bodies[] = {
      "<plist><dict><key a\xB5=\"1\" b=\"2\">k</key><string>v\xE9</string></dict></plist>",
      "<plist><dict><key>k</key><str\xB5ng>v\xE9</str\xB5ng></dict></plist>",
      "<plist><dict><key>k</key><string>v\xE9</string><?pi\xAA data?></dict></plist>",
      "<!DOCTYPE pli\xBAst SYSTEM \"x.dtd\"><plist><dict><key>k</key><string>v\xE9</string>"
      "</dict></plist>",
  };
  for (const std::string& head : declaration) {
    for (const std::string& body : bodies) {
      const std::string text = head + body;
      wxXmlDocument doc;
      if (!LoadPlistBytes(doc, text.data(), text.size())) {
        // The unknown encoding reads names as UTF-8 does: refused there.
        EXPECT_NE(head.find("u-ft8"), std::string::npos) << text;
        continue;
      }
      const std::string first = Written(doc);
      wxXmlDocument again;
      ASSERT_TRUE(LoadPlistBytes(again, first.data(), first.size())) << text << "\n" << first;
      EXPECT_EQ(Written(again), first) << text;
      auto root = DictionaryFromNode(again.GetRoot());
      ASSERT_TRUE(root) << first;
      EXPECT_EQ(root->GetString("k"), wxString::FromUTF8("v\xC3\xA9")) << first;
    }
  }
}

// Indentation written after text that stands between elements used to be
// read back into that text, one more line on every save; text that is the
// only child of an element lost its leading blanks one save late.
TEST(Plist, TextBetweenElementsDoesNotGrowOnEverySave) {
  const std::string cases[] = {
      "<plist><dict><key>A</key>\n   `<string>x</string> y <key>B</key></dict></plist>",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plist version=\"1.0\">\n  <dict>\n"
      "    <key>Preferences</key>\n    <dict>\n   >?>   </dict>\n  </dict>\n</plist>\n",
  };
  // Once written, a file reads and writes back byte for byte.
  for (const std::string& original : cases) {
    wxXmlDocument doc, again;
    ASSERT_TRUE(Parse(doc, original)) << original;
    // The first write may still change blanks, so it is not compared with the original. Reading
    // that result and writing it again must give the same bytes, and then later saves cannot add
    // to it either.
    const std::string first = Written(doc);
    ASSERT_TRUE(Parse(again, first)) << first;
    EXPECT_EQ(Written(again), first) << original;
  }
}

TEST(Plist, TextBetweenElementsKeepsItsWords) {
  wxXmlDocument doc;
  ASSERT_TRUE(Parse(
      doc, "<plist><dict><key>A</key>\n   `<string>x</string> y <key>B</key></dict></plist>"));
  // The stray backquote belongs to no key or value, yet blanks around it are the most that a save
  // may change.
  EXPECT_NE(Written(doc).find("`"), std::string::npos);
}

// Nested(2, "x") gives "<dict><dict>x</dict></dict>"; what stands in inner is one level deeper
// than depth.
std::string Nested(int depth, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<dict>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</dict>";
  return text;
}

TEST(Plist, TextNestedTooDeepIsRefusedBeforeParsing) {
  // The limit itself is accepted and one more level is refused; a plist element counts as a level,
  // so around the deepest nesting it is one too many. Elements that close themselves take a level
  // only for their own length: two in a row inside limit - 1 reach the limit, not one above it. A
  // document type is accepted with an outside reference but refused when it declares an entity.
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {Nested(kMaxPlistDepth), true},
      {Nested(kMaxPlistDepth - 1, "<dict/><dict />"), true},
      {Nested(kMaxPlistDepth + 1), false},
      {Nested(10000), false},
      {"<plist>" + Nested(kMaxPlistDepth) + "</plist>", false},
      // A stray end tag stops the parser; it cannot buy depth.
      {"</a></a></a>" + Nested(kMaxPlistDepth + 1), false},
      // Markup inside comments, CDATA, instructions and attributes is text.
      {Nested(kMaxPlistDepth,
              "<!--" + Nested(10) + "--><![CDATA[" + Nested(10) + "]]><?pi <a><a>?>"),
       true},
      {Nested(kMaxPlistDepth - 1, "<dict a=\"<b>\" c='>'/>"), true},
      {"<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">" + Nested(2), true},
      {"<!DOCTYPE a [<!ENTITY e \"<a>\">]><a>&e;</a>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsParseablePlistText(c.text.data(), c.text.size()), c.accepted)
        << c.text.substr(0, 80);
    wxXmlDocument doc;
    if (!c.accepted) {
      // Loading must refuse the text itself, so that a caller need not run the check first.
      EXPECT_FALSE(LoadPlistBytes(doc, c.text.data(), c.text.size())) << c.text.substr(0, 80);
    }
  }
  wxXmlDocument doc;
  const std::string deepest = Nested(kMaxPlistDepth);
  EXPECT_TRUE(LoadPlistBytes(doc, deepest.data(), deepest.size()));
  // Shallow enough for the depth check but not closed, so the refusal comes from the parser.
  EXPECT_FALSE(LoadPlistBytes(doc, "<dict>", 6));
}

// A settings file is a few kilobytes; one of megabytes is refused unread
// rather than holding the start while the parser works through it.
TEST(Plist, FileLargerThanTheLimitIsRefusedAndSaysWhy) {
  const testsupport::TempDir dir("lv-plist");
  const std::string path = (dir / "big.plist").string();
  const struct {
    size_t size;
    bool loads;
  } cases[] = {{kMaxPlistFileSize, true}, {kMaxPlistFileSize + 1, false}, {50u << 20, false}};
  for (const auto& c : cases) {
    const std::string head = "<plist version=\"1.0\"><dict><key>a</key><string>b</string>";
    const std::string tail = "</dict></plist>\n";
    // Line breaks between head and tail fill the file to exactly c.size bytes; binary mode keeps
    // each of them one byte long. They mean nothing to the parser, so size is all that differs
    // between the cases.
    std::ofstream(path, std::ios::binary)
        << head << std::string(c.size - head.size() - tail.size(), '\n') << tail;
    wxXmlDocument doc;
    // Starts with a text of its own, so a successful load must be seen to clear it.
    wxString problem = "left over";
    EXPECT_EQ(LoadPlistFile(doc, wxString::FromUTF8(path.c_str()), &problem), c.loads) << c.size;
    EXPECT_EQ(problem, c.loads ? "" : "it is larger than 1 MB") << c.size;
    if (c.loads) {
      EXPECT_EQ(NWDictionary(doc.GetRoot()).GetString("a"), "b");
    }
  }
}

// Shapes the toolkit's own reader took seconds to minutes over (time
// growing with the square of the size), at the largest size a settings file
// may have. Each is read in well under a second; the bound leaves room for
// slow and busy machines.
TEST(Plist, LargestFileOfAnyShapeIsReadQuickly) {
  const struct {
    const char* name;
    const char* open;
    // Takes the number of the piece because attribute names must differ within an element: the
    // pieces are a0='', a1='' and so on. The other shapes ignore it.
    std::function<std::string(size_t)> unit;
    const char* close;
    size_t charsPerUnit;  // of the value's text; 0: not a text
  } shapes[] = {
      {"references", "<string>", [](size_t) { return std::string("&amp;"); }, "</string>", 1},
      {"one long line", "<string>", [](size_t) { return std::string(16, 'p'); }, "</string>", 16},
      {"line breaks", "<string>", [](size_t) { return std::string("p\n"); }, "</string>", 2},
      {"CDATA lines", "<string><![CDATA[", [](size_t) { return std::string("c\n"); },
       "]]></string>", 2},
      {"comment", "<string/><!--", [](size_t) { return std::string("c\n"); }, "-->", 0},
      {"attributes", "<string", [](size_t i) { return " a" + std::to_string(i) + "=''"; }, "/>", 0},
  };
  for (const auto& shape : shapes) {
    const std::string head = std::string("<plist version=\"1.0\"><dict><key>k</key>") + shape.open;
    const std::string tail = std::string(shape.close) + "</dict></plist>\n";
    std::string text = head;
    size_t units = 0;
    // A piece is added only while the tail still fits, so the text ends just under the limit and
    // is not refused for its size. units goes up after each piece is added and so ends as their
    // number.
    for (std::string unit = shape.unit(0);
         text.size() + unit.size() + tail.size() <= kMaxPlistFileSize; unit = shape.unit(++units))
      text += unit;
    text += tail;
    wxXmlDocument doc;
    // On POSIX systems clock() counts the processor time of this process, so waiting for other
    // programs adds little to the figure.
    const std::clock_t start = std::clock();
    ASSERT_TRUE(LoadPlistBytes(doc, text.data(), text.size())) << shape.name;
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    ASSERT_LT(seconds, 5.0) << shape.name;
    if (shape.charsPerUnit) {
      // Shows that the quick way through loses nothing: each "&amp;" takes five bytes in the file
      // but must come back as one character, and each "p\n" as two.
      EXPECT_EQ(NWDictionary(doc.GetRoot()).GetString("k").length(), units * shape.charsPerUnit)
          << shape.name;
    }
  }
}

}  // namespace
