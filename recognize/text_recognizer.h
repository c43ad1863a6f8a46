// Reading the text in a screen picture with Tesseract 5, on this machine.
//
//   TextRecognizer reader("eng", TessdataFolder());
//   Recognition r = reader.Recognize(picture);   // worker thread
//
// A recognizer loads its models once and reads many pictures; it is not
// thread-safe: make it, use it and drop it on one thread (the worker's, never
// the user interface's: loading takes a tenth of a second, reading a
// selection a second or more).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace recognize {

struct Recognition {
  enum class Outcome {
    Text,    // `text` holds what was read
    NoText,  // the picture holds nothing the engine could read
    Failed,  // `message` says why; nothing was read
  };
  Outcome outcome = Outcome::Failed;
  // UTF-8; lines end with "\n" inside a paragraph, paragraphs and blocks of
  // the engine's layout are separated by one blank line; no trailing newline.
  std::string text;
  std::string message;  // for the user
};

class TextRecognizer {
 public:
  // `languages`: codes joined by "+" ("eng", "deu+eng"); `folder`: the models'
  // folder. Checks every model before the engine sees it; see Ready().
  TextRecognizer(const std::string& languages, const std::string& folder);
  ~TextRecognizer();
  TextRecognizer(const TextRecognizer&) = delete;
  TextRecognizer& operator=(const TextRecognizer&) = delete;

  // False when a language's model is missing or damaged or the engine did
  // not start: Error() says which, and Recognize() fails with it.
  bool Ready() const { return engine_ != nullptr; }
  const std::string& Error() const { return error_; }

  Recognition Recognize(const platform::Picture& picture);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::string error_;
};

// Why a model file cannot be used, or "" when its table of contents is sound
// and holds the network the engine reads with (the engine's own loader
// stops the whole program on some damaged files, so they are checked here).
std::string CheckModelFile(const std::string& path);

// The engine's paragraphs (each ending with one or more "\n") as one text:
// trailing blanks of lines and empty paragraphs dropped, paragraphs
// separated by one blank line.
std::string JoinParagraphs(const std::vector<std::string>& paragraphs);

}  // namespace recognize
