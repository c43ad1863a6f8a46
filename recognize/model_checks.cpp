/*
 * Answers whether a model file can be loaded by asking a child process and remembering the answer
 * with the file's size and modification time. The work meant for that child is here too: it opens
 * the engine on the model and has it read a drawn picture. Both report success as an empty string.
 */
#include "recognize/model_checks.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "recognize/text_languages.h"
#include "recognize/text_recognizer.h"

namespace recognize {

ModelChecks::ModelChecks(std::function<std::string(const std::string& path)> loadInChild)
    : loadInChild_(std::move(loadInChild)) {}

std::string ModelChecks::Check(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = fs::u8path(path);
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  // Without a size and time there is nothing to match an answer against, so none is asked for or
  // kept.
  if (error) return "";
  const fs::file_time_type time = fs::last_write_time(file, error);
  if (error) return "";
  const int64_t modified =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = answers_.find(path);
    if (known != answers_.end() && known->second.size == size &&
        known->second.modified == modified) {
      return known->second.problem;
    }
  }
  // Two threads may ask about the same new file at once; the later answer replaces the earlier.
  // Size and time were taken before the load, so a file changed during it no longer matches and is
  // asked about again.
  Answer answer{size, modified, loadInChild_ ? loadInChild_(path) : ""};
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = answer;
  return answer.problem;
}

std::string LoadModelAndRead(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = fs::u8path(path);
  const std::string code = file.stem().u8string();
  if (file.extension() != ".traineddata" || !IsLanguageCode(code)) {
    return "it is not named as a language model (<code>.traineddata)";
  }
  TextRecognizer reader(code, file.parent_path().u8string());
  if (!reader.Ready()) return reader.Error();
  // A few dark bars on white: enough for the engine to run its network.
  platform::Picture picture;
  picture.width = 96, picture.height = 32, picture.stride = 96 * 4;
  picture.pixels.assign(static_cast<size_t>(picture.stride) * picture.height, 255);
  for (int y = 10; y < 22; ++y) {
    for (int x = 8; x < 88; ++x) {
      // Bars four pixels wide, one every twelve: x = 12 to 15, 24 to 27, up to 84 to 87.
      if ((x / 4) % 3 == 0) {
        uint8_t* pixel = picture.Row(y) + 4 * x;
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
    }
  }
  const Recognition read = reader.Recognize(picture);
  // Bars are not letters, so finding no text is a success too.
  return read.outcome == Recognition::Outcome::Failed ? read.message : "";
}

}  // namespace recognize
