#include "platform/linux/key_names.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

// Virtual-key codes are the numbers stored in the preferences; the key sym
// names are what XStringToKeysym knows. The toolkit's side of the same keys
// is the Hot Keys page's table: both must know the same codes.
std::unordered_map<long, std::string> BuildKeySymTable() {
  std::unordered_map<long, std::string> table;
  for (char c = 'A'; c <= 'Z'; ++c) table[c] = std::string(1, static_cast<char>(c - 'A' + 'a'));
  for (int d = 0; d <= 9; ++d) table['0' + d] = std::string(1, static_cast<char>('0' + d));
  for (int f = 0; f < 24; ++f) table[112 + f] = "F" + std::to_string(f + 1);
  for (int d = 0; d <= 9; ++d) table[96 + d] = "KP_" + std::to_string(d);
  const std::pair<long, const char*> fixed[] = {
      {8, "BackSpace"},      {9, "Tab"},           {13, "Return"},
      {19, "Pause"},         {27, "Escape"},       {32, "space"},
      {33, "Prior"},         {34, "Next"},         {35, "End"},
      {36, "Home"},          {37, "Left"},         {38, "Up"},
      {39, "Right"},         {40, "Down"},         {44, "Print"},
      {45, "Insert"},        {46, "Delete"},       {93, "Menu"},
      {106, "KP_Multiply"},  {107, "KP_Add"},      {108, "KP_Separator"},
      {109, "KP_Subtract"},  {110, "KP_Decimal"},  {111, "KP_Divide"},
      {186, "semicolon"},    {187, "equal"},       {188, "comma"},
      {189, "minus"},        {190, "period"},      {191, "slash"},
      {192, "grave"},        {219, "bracketleft"}, {220, "backslash"},
      {221, "bracketright"}, {222, "apostrophe"},
  };
  for (const auto& [virtualKey, name] : fixed) table[virtualKey] = name;
  return table;
}

}  // namespace

const char* KeySymNameForVirtualKey(long virtualKey) {
  static const std::unordered_map<long, std::string> table = BuildKeySymTable();
  const auto it = table.find(virtualKey);
  return it == table.end() ? nullptr : it->second.c_str();
}

}  // namespace platform
