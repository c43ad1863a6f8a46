// Output profiles: named presets read from Profiles/profiles.cfg. Read-only,
// user-interface thread only.
#pragma once

#include "settings/plist.h"

#include <wx/object.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class NWProfile : public wxObjectRefData {
 public:
  // `node` is the profile's "dict" element inside the manager's document.
  NWProfile(wxXmlNode* node, const wxString& category);
  ~NWProfile() override;

  // "Main" -> "name", or the empty text.
  wxString GetName() const;
  // "Main" -> "extension" when IsFileExtension accepts it, else the empty
  // text (the profile is then malformed: no movie can be named after it).
  wxString GetExtension() const;
  // "default" of Parameter/group/key; when the group is missing the lookup
  // continues in "Parameter", when the key is missing it stays where it is.
  wxString GetDefault(const wxString& group, const wxString& key) const;
  // "options" array reached the same way, or nullptr.
  std::unique_ptr<NWArray> GetOptions(const wxString& group, const wxString& key) const;

  const NWDictionary& GetDictionary() const { return dictionary_; }
  const wxString& GetCategory() const { return category_; }

 private:
  // The dictionary the parameter lookup ends in, or nullptr without "Parameter".
  std::unique_ptr<NWDictionary> ParameterDictionary(const wxString& group,
                                                    const wxString& key) const;
  wxString MainText(const wxString& key) const;

  NWDictionary dictionary_;
  wxString category_;
};

// Profiles of one category, in file order. The manager keeps a reference on
// each; they live as long as the manager.
using NWProfileArray = std::vector<NWProfile*>;

class NWProfileManager : public wxObject {
 public:
  // Loads `path`. A missing or malformed file gives no categories; a
  // malformed one is reported in one line on stderr, never in a dialog.
  explicit NWProfileManager(const wxString& path);
  ~NWProfileManager() override;
  NWProfileManager(const NWProfileManager&) = delete;
  NWProfileManager& operator=(const NWProfileManager&) = delete;

  size_t GetCategoryCount() const { return categories_.size(); }
  // Exact, case-sensitive name; nullptr when there is no such category.
  const NWProfileArray* FindCategory(const wxString& name) const;
  // Category names in file order.
  wxArrayString GetCategoryNames() const;

 private:
  void Load(const wxString& path);
  void Clear();
  NWProfileArray& CategoryFor(const wxString& name);

  wxXmlDocument document_;
  std::vector<std::pair<wxString, NWProfileArray>> categories_;
  // Position of each name in categories_: a file of many categories would
  // otherwise be read in time growing with the square of their number.
  std::map<wxString, size_t> categoryIndex_;
};

// The manager of <profilesFolder>/profiles.cfg, loaded on first use; later
// calls get the same manager, whatever folder they name.
NWProfileManager* GetProfileManager(const wxString& profilesFolder);
