// Reading a selection for the clipboard, on a thread of its own: the texts
// of the codes in it (QR codes, bar codes), else its text. The text engine's
// models are loaded once and kept between selections read in the same
// languages; each model is checked before the engine first loads it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "recognize/code_reader.h"

namespace recognize {

class TextRecognizer;

struct SelectionReading {
  enum class Outcome {
    Text,    // `text`: what the engine read
    Codes,   // `codes` found; `text`: their texts, one per line
    NoText,  // nothing to read in the selection
    Failed,  // `message` says why, for the user; nothing was read
  };
  Outcome outcome = Outcome::Failed;
  std::string text;
  std::string message;
  std::vector<FoundCode> codes;
};

// Codes first (they are what a user selects a QR code for, and reading them
// costs little); the text engine only when there is none.
SelectionReading ReadSelection(const platform::Picture& picture, TextRecognizer* reader);

// "" when the model file at `path` may be loaded in this process, else why
// not (ModelChecks::Check).
using ModelCheck = std::function<std::string(const std::string& path)>;

class SelectionReader {
 public:
  using Done = std::function<void(SelectionReading)>;

  explicit SelectionReader(ModelCheck checkModel);
  // Waits for the selection being read; the ones waiting are dropped.
  ~SelectionReader();
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  // Any thread: reads `picture` in `languages` ("eng", "deu+eng") with the
  // models in `folder`, after what was asked before; `done` runs on the
  // reader's thread.
  void Read(platform::Picture picture, const std::string& languages, const std::string& folder,
            Done done);
  // Any thread: checks and loads the models ahead of a Read (while the user
  // still drags the selection).
  void Prepare(const std::string& languages, const std::string& folder);

 private:
  struct Job {
    bool read = false;
    platform::Picture picture;
    std::string languages, folder;
    Done done;
  };
  void Run();
  void Push(Job job);
  // Reader's thread: the engine for these languages, made (after the model
  // checks) when there is none for them; null with `problem` set when it
  // cannot be made.
  TextRecognizer* EngineFor(const std::string& languages, const std::string& folder,
                            std::string& problem);

  ModelCheck checkModel_;
  // Reader's thread only.
  std::unique_ptr<TextRecognizer> engine_;
  std::string engineLanguages_, engineFolder_;

  std::mutex mutex_;  // guards jobs_ and stopping_
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above is made
};

}  // namespace recognize
