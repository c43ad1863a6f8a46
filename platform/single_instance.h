// One running program per user session: a later start hands its command to
// the running program and ends, instead of adding a second tray icon.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  enum class Outcome {
    First,      // this process is the running program
    Forwarded,  // another one runs and took the command
    Alone,      // no session service to meet others through: runs on its own
  };

  // Claims `name` for this session. When another process holds it, sends it
  // `command` ("" for a plain start) and returns null with Forwarded. With
  // First and Alone, the returned object holds the name (null for Alone).
  // `detail` names the running program's process when the command was
  // handed over, and says why this process runs alone otherwise.
  static std::unique_ptr<SingleInstance> Claim(const std::string& name, const std::string& command,
                                               Outcome* outcome, std::string* detail);

  virtual ~SingleInstance() = default;
  // User-interface thread: commands of later starts go to `handler` on the
  // user-interface thread; those that came before it was set go to it now.
  virtual void SetHandler(std::function<void(const std::string& command)> handler) = 0;
};

}  // namespace platform
