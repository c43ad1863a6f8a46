/*
 * Reads the profile file into an XML document and sorts its entries into categories, each a list
 * of reference-counted profiles. The manager walks alternating key and value nodes on two levels,
 * category and then profile, and a profile keeps just a view on its node. Names, defaults and
 * options are looked up in that tree on request, so the document has to outlive the profiles.
 */
#include "settings/profiles.h"

#include "platform/desktop.h"
#include "platform/log.h"
#include "settings/app_pref.h"  // IsFileExtension

#include <cstdio>

NWProfile::NWProfile(wxXmlNode* node, const wxString& category)
    : dictionary_(node), category_(category) {}

NWProfile::~NWProfile() = default;

wxString NWProfile::MainText(const wxString& key) const {
  auto main = DictionaryFromNode(dictionary_.GetValueNode("Main"));
  return main ? main->GetString(key) : wxString();
}

wxString NWProfile::GetName() const { return MainText("name"); }
// The extension ends the movie's file name: "../../x" would put the movie
// outside its folder.
wxString NWProfile::GetExtension() const {
  const wxString extension = MainText("extension");
  return IsFileExtension(extension) ? extension : wxString();
}

std::unique_ptr<NWDictionary> NWProfile::ParameterDictionary(const wxString& group,
                                                             const wxString& key) const {
  auto where = DictionaryFromNode(dictionary_.GetValueNode("Parameter"));
  if (!where) return nullptr;
  // Each lookup starts where the last one ended. With the group missing but the key directly under
  // "Parameter", the key is still found; with both missing, the caller reads "default" or
  // "options" from "Parameter" itself. Replacing the view leaves the nodes alone, since the
  // document owns them.
  if (wxXmlNode* groupNode = where->GetValueNode(group))
    where = std::make_unique<NWDictionary>(groupNode);
  if (wxXmlNode* keyNode = where->GetValueNode(key))
    where = std::make_unique<NWDictionary>(keyNode);
  return where;
}

wxString NWProfile::GetDefault(const wxString& group, const wxString& key) const {
  auto where = ParameterDictionary(group, key);
  return where ? where->GetString("default") : wxString();
}

std::unique_ptr<NWArray> NWProfile::GetOptions(const wxString& group, const wxString& key) const {
  auto where = ParameterDictionary(group, key);
  return where ? ArrayFromNode(where->GetValueNode("options")) : nullptr;
}

NWProfileManager::NWProfileManager(const wxString& path) { Load(path); }

NWProfileManager::~NWProfileManager() { Clear(); }

void NWProfileManager::Clear() {
  // A profile starts with a count of one, held by its list, so this deletes it unless someone took
  // another reference.
  for (auto& category : categories_)
    for (NWProfile* profile : category.second) profile->DecRef();
  categories_.clear();
  categoryIndex_.clear();
}

NWProfileArray& NWProfileManager::CategoryFor(const wxString& name) {
  // The current size is the position a new entry will get. For a known name emplace changes
  // nothing, so a category repeated in the file adds to its first list. The returned reference
  // holds until another category is added, which may move the lists.
  const auto [at, added] = categoryIndex_.emplace(name, categories_.size());
  if (added) categories_.emplace_back(name, NWProfileArray());
  return categories_[at->second].second;
}

void NWProfileManager::Load(const wxString& path) {
  // Profiles point into document_, so they must go before its nodes are replaced.
  Clear();
  if (!platform::FileExists(path)) {
    NewPlistDocument(document_);
    return;
  }
  // A malformed file gives no dialog either: the output page just offers nothing.
  wxString problem;
  if (!LoadPlistFile(document_, path, &problem)) {
    const wxString why = problem.empty() ? wxString() : " (" + problem + ")";
    platform::LogLine(
        (path + " is not a readable property list" + why + "; no output profiles are offered.")
            .utf8_string(),
        platform::LogEcho::ToStderr);
    NewPlistDocument(document_);
    return;
  }
  // Entries are pairs of a key and the node after it; a trailing key without
  // a value ends the walk.
  NWDictionary root(document_.GetRoot());
  if (root.IsEmpty()) return;
  for (wxXmlNode* key = root.GetNode()->GetChildren(); key; key = key->GetNext()->GetNext()) {
    wxXmlNode* value = key->GetNext();
    if (!value) break;
    // An empty value adds no category, while one holding a lone key adds a category without
    // profiles.
    if (!value->GetChildren()) continue;
    NWProfileArray& profiles = CategoryFor(NodeText(key));
    for (wxXmlNode* profileKey = value->GetChildren(); profileKey;
         profileKey = profileKey->GetNext()->GetNext()) {
      wxXmlNode* profileNode = profileKey->GetNext();
      if (!profileNode) break;
      profiles.push_back(new NWProfile(profileNode, NodeText(key)));
    }
  }
}

const NWProfileArray* NWProfileManager::FindCategory(const wxString& name) const {
  const auto at = categoryIndex_.find(name);
  return at == categoryIndex_.end() ? nullptr : &categories_[at->second].second;
}

wxArrayString NWProfileManager::GetCategoryNames() const {
  wxArrayString names;
  for (const auto& category : categories_) names.Add(category.first);
  return names;
}

NWProfileManager* GetProfileManager(const wxString& profilesFolder) {
  // The static object owns itself until the program exits; callers must not delete it.
  static NWProfileManager manager(platform::JoinPath(profilesFolder, "profiles.cfg"));
  return &manager;
}
