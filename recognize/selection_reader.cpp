/*
 * Reads selections one after another on a single worker thread. Callers put jobs in a queue under
 * the mutex; the worker takes the oldest, gets an engine for its languages, looks for codes first
 * and for text after that, and hands the result to the job's callback. A job may also ask only for
 * the engine, so that it is loaded by the time a picture comes. The engine is touched by the
 * worker alone and needs no lock.
 */
#include "recognize/selection_reader.h"

#include <filesystem>

#include "recognize/text_languages.h"
#include "recognize/text_recognizer.h"

namespace recognize {

SelectionReading ReadSelection(const platform::Picture& picture, TextRecognizer* reader) {
  SelectionReading reading;
  CodeSearch search = FindCodes(picture);
  if (!search.failed && !search.codes.empty()) {
    reading.outcome = SelectionReading::Outcome::Codes;
    for (const FoundCode& code : search.codes) {
      if (!reading.text.empty()) reading.text += '\n';
      reading.text += code.text;
    }
    reading.codes = std::move(search.codes);
    return reading;
  }
  // A failed code reader leaves the text engine to try.
  if (!reader) {
    // The outcome starts as Failed, so setting the message is enough.
    reading.message = "The text recognition engine is not ready.";
    return reading;
  }
  Recognition text = reader->Recognize(picture);
  switch (text.outcome) {
    case Recognition::Outcome::Text:
      reading.outcome = SelectionReading::Outcome::Text;
      reading.text = std::move(text.text);
      break;
    case Recognition::Outcome::NoText:
      reading.outcome = SelectionReading::Outcome::NoText;
      break;
    case Recognition::Outcome::Failed:
      reading.message = std::move(text.message);
      break;
  }
  return reading;
}

SelectionReader::SelectionReader(ModelCheck checkModel)
    : checkModel_(std::move(checkModel)), thread_([this] { Run(); }) {}

SelectionReader::~SelectionReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // The callbacks of dropped jobs are not called.
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void SelectionReader::Read(platform::Picture picture, const std::string& languages,
                           const std::string& folder, Done done) {
  Job job;
  job.read = true;
  job.picture = std::move(picture);
  job.languages = languages;
  job.folder = folder;
  job.done = std::move(done);
  Push(std::move(job));
}

void SelectionReader::Prepare(const std::string& languages, const std::string& folder) {
  // `read` stays false, so the worker stops after making the engine.
  Job job;
  job.languages = languages;
  job.folder = folder;
  Push(std::move(job));
}

void SelectionReader::Push(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SelectionReader::Run() {
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::string problem;
    TextRecognizer* engine = EngineFor(job.languages, job.folder, problem);
    // A Prepare ends here and its problem is dropped; a later Read tries again and reports it.
    if (!job.read) continue;
    SelectionReading reading;
    if (engine) {
      reading = ReadSelection(job.picture, engine);
    } else {
      // Codes need no language data: they are still read.
      reading = ReadSelection(job.picture, nullptr);
      if (reading.outcome != SelectionReading::Outcome::Codes) {
        // The reason from EngineFor replaces the general message for a missing engine.
        reading = SelectionReading();
        reading.message = problem;
      }
    }
    // The mutex is free here, so `done` may queue more work. It must not destroy the reader, whose
    // destructor joins this very thread.
    if (job.done) job.done(std::move(reading));
  }
}

TextRecognizer* SelectionReader::EngineFor(const std::string& languages, const std::string& folder,
                                           std::string& problem) {
  // Only an engine that works is kept: data installed or mended since the
  // last try is found at the next (the checks of unchanged files are kept).
  if (engine_ && languages == engineLanguages_ && folder == engineFolder_) return engine_.get();
  // The old engine goes first, so its models are released before others load, and a failure below
  // leaves none behind.
  engine_.reset();
  // The codes become file names below, so a list that is not well formed builds no paths here.
  if (IsLanguageList(languages) && checkModel_) {
    namespace fs = std::filesystem;
    // For "deu+eng" this asks about deu.traineddata, then eng.traineddata; the first damaged one
    // ends the attempt before an engine is made.
    for (const std::string& code : SplitLanguageList(languages)) {
      const fs::path file = fs::u8path(folder) / fs::u8path(code + ".traineddata");
      std::error_code error;
      // A missing file is for the engine to report, in its own words.
      if (!fs::is_regular_file(file, error)) continue;
      const std::string damage = checkModel_(file.u8string());
      if (!damage.empty()) {
        problem = "The text language data " + file.u8string() + " is damaged: " + damage + ".";
        return nullptr;
      }
    }
  }
  auto engine = std::make_unique<TextRecognizer>(languages, folder);
  if (!engine->Ready()) {
    problem = engine->Error();
    return nullptr;
  }
  // The engine and its two names change together, since the test at the top compares the names to
  // decide on reuse.
  engine_ = std::move(engine);
  engineLanguages_ = languages;
  engineFolder_ = folder;
  return engine_.get();
}

}  // namespace recognize
