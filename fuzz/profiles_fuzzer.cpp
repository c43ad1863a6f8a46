// profiles.cfg as the output page reads it: whatever the file holds, the
// manager's categories agree with one another, every profile answers every
// lookup the page makes, and reading the same file twice gives the same.
#include "fuzz/fuzz_support.h"
#include "settings/profiles.h"

#include <utility>

namespace {

// The (group, parameter) pairs the output page looks up.
const std::pair<const char*, const char*> kLookups[] = {
    {"Video", "s"},      {"Video", "r"},  {"Video", "b"},  {"Video", "aspect"},
    {"Audio", "acodec"}, {"Audio", "ab"}, {"Audio", "ar"}, {"Audio", "ac"},
};

wxString Describe(const NWProfileManager& manager) {
  wxString text;
  for (const wxString& name : manager.GetCategoryNames()) {
    const NWProfileArray* profiles = manager.FindCategory(name);
    FUZZ_CHECK(profiles);
    text << name << "\n";
    for (const NWProfile* profile : *profiles) {
      FUZZ_CHECK(profile->GetCategory() == name);
      text << " " << profile->GetName() << "." << profile->GetExtension() << "\n";
      for (const auto& lookup : kLookups) {
        text << "  " << profile->GetDefault(lookup.first, lookup.second);
        if (auto options = profile->GetOptions(lookup.first, lookup.second)) {
          const wxArrayString items = options->GetItems();
          FUZZ_CHECK(items.size() == options->GetCount());
          for (size_t i = 0; i < items.size(); ++i) {
            FUZZ_CHECK(options->GetItem(i) == items[i]);
            text << "|" << items[i];
          }
        }
        text << "\n";
      }
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchFolder() + "/profiles.cfg";
  fuzz::WriteBytes(path, data, size);
  const wxString file = wxString::FromUTF8(path.c_str());
  NWProfileManager manager(file);
  FUZZ_CHECK(manager.GetCategoryNames().size() == manager.GetCategoryCount());
  const wxString first = Describe(manager);
  NWProfileManager again(file);
  FUZZ_CHECK(Describe(again) == first);
  return 0;
}
