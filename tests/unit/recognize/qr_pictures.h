// QR codes drawn as the screen shows them: qrencode's modules, scaled, on a
// picture of the tests' own (Linux: qrencode is started with posix_spawn).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace testsupport {

// qrencode's text drawing of a code ("##" per dark module, one row per line),
// or empty when the program failed.
inline std::vector<std::string> QrModules(const std::string& text) {
  TempDir dir("lumivex-qr");
  const std::string out = (dir / "code.txt").string();
  std::vector<std::string> args = {"qrencode", "-t", "ASCII", "-m", "2", "-o", out, "--", text};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "qrencode", nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {};
  }
  std::istringstream in(ReadFile(out));
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    std::string row;
    for (size_t i = 0; i + 1 < line.size(); i += 2) row += line[i] == '#' ? '1' : '0';
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Draws the code's modules at `scale` pixels each, at (left, top).
inline void DrawCode(platform::Picture& p, const std::vector<std::string>& rows, int left, int top,
              int scale, Rgb dark) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] != '1') continue;
      for (int y = 0; y < scale; ++y)
        for (int x = 0; x < scale; ++x) {
          uint8_t* px = p.Row(top + static_cast<int>(r) * scale + y) + 4 * (left + static_cast<int>(c) * scale + x);
          px[0] = dark.b, px[1] = dark.g, px[2] = dark.r;
        }
    }
}

}  // namespace testsupport
