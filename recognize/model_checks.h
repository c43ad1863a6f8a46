// Whether the text engine can load a language model without taking the
// program down with it. The engine's loader ends the whole process (abort)
// on some damaged networks, which no check of the file's layout catches, so
// each model is first loaded by a child process (the program's own
// self-check, run by the caller's `loadInChild`); its answer is kept for the
// file as it stands (size and modification time), so that a model is loaded
// in a child once, and again only after it changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace recognize {

class ModelChecks {
 public:
  // `loadInChild(path)`: "" when a child process loaded the model and read
  // with it, else why not (for the user: "the engine stopped while ...").
  explicit ModelChecks(std::function<std::string(const std::string& path)> loadInChild);

  // Any thread: "" when the model at `path` may be loaded in this process,
  // else why not. A file that cannot be looked at is not asked about.
  std::string Check(const std::string& path);

 private:
  struct Answer {
    uintmax_t size = 0;
    int64_t modified = 0;
    std::string problem;
  };
  std::function<std::string(const std::string&)> loadInChild_;
  std::mutex mutex_;  // guards answers_; not held while a child runs
  std::map<std::string, Answer> answers_;
};

// The self-check's own half, in the child process: loads the model at
// `path` ("<folder>/<code>.traineddata") and reads a small picture with it.
// "" when that worked, else why not. (A model whose network is damaged may
// end the process instead: that is what the child is for.)
std::string LoadModelAndRead(const std::string& path);

}  // namespace recognize
