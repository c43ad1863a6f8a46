#include "recognize/text_recognizer.h"

#include <tesseract/capi.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "recognize/picture_preparation.h"
#include "recognize/text_languages.h"

namespace recognize {

namespace {

// The table of contents of a ".traineddata" file: a 32-bit count, then one
// 64-bit offset per entry (-1: absent), the entries following in order.
constexpr uint32_t kMaxModelEntries = 1000;  // the engine's own bound
constexpr unsigned kLstmEntry = 17;          // the network the LSTM engine reads

template <typename T>
T ByteSwapped(T value) {
  T out;
  auto* from = reinterpret_cast<const unsigned char*>(&value);
  auto* to = reinterpret_cast<unsigned char*>(&out);
  for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
  return out;
}

struct ApiDeleter {
  void operator()(TessBaseAPI* api) const {
    TessBaseAPIEnd(api);
    TessBaseAPIDelete(api);
  }
};
struct IteratorDeleter {
  void operator()(TessResultIterator* it) const { TessResultIteratorDelete(it); }
};
struct TextDeleter {
  void operator()(char* text) const { TessDeleteText(text); }
};
using ApiPtr = std::unique_ptr<TessBaseAPI, ApiDeleter>;
using TextPtr = std::unique_ptr<char, TextDeleter>;

bool IsTextBlock(TessPolyBlockType type) {
  switch (type) {
    case tesseract::PT_FLOWING_IMAGE:
    case tesseract::PT_HEADING_IMAGE:
    case tesseract::PT_PULLOUT_IMAGE:
    case tesseract::PT_HORZ_LINE:
    case tesseract::PT_VERT_LINE:
    case tesseract::PT_NOISE:
      return false;
    default:
      return true;
  }
}

// Debian's engine spreads its network over four OpenMP threads: no faster
// on a selection (0.37 s either way for 800x200), at three times the CPU
// time (0.91 s against 0.34 s), taken from the desktop the user works on.
// OMP_THREAD_LIMIT would do, but the OpenMP library reads it once, when it
// is loaded; so every parallel region this thread starts runs on it alone.
void OneThreadForTheEngine() {
#ifdef _OPENMP
  omp_set_max_active_levels(0);
#endif
}

Recognition Failure(std::string message) {
  Recognition r;
  r.outcome = Recognition::Outcome::Failed;
  r.message = std::move(message);
  return r;
}

}  // namespace

struct TextRecognizer::Engine {
  ApiPtr api;
};

std::string CheckModelFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return "it cannot be read";
  in.seekg(0, std::ios::end);
  const int64_t size = static_cast<int64_t>(in.tellg());
  in.seekg(0);
  uint32_t count = 0;
  if (!in.read(reinterpret_cast<char*>(&count), sizeof count)) return "it is empty or cut short";
  const bool swap = count > kMaxModelEntries;
  if (swap) count = ByteSwapped(count);
  if (count == 0 || count > kMaxModelEntries) return "it is not a language model";
  std::vector<int64_t> offsets(count);
  if (!in.read(reinterpret_cast<char*>(offsets.data()), sizeof(int64_t) * count)) {
    return "it is cut short";
  }
  int64_t expected = 4 + 8 * int64_t{count};
  for (int64_t& offset : offsets) {
    if (swap) offset = ByteSwapped(offset);
    if (offset == -1) continue;
    // The engine reads the entries one after another and takes each one's
    // size from the next offset: anything else makes it allocate at random.
    if (offset < expected || offset > size) return "its table of contents is damaged";
    expected = offset;
  }
  if (count <= kLstmEntry || offsets[kLstmEntry] < 0) {
    return "it holds no network for this engine (an older model)";
  }
  int64_t lstmEnd = size;
  for (uint32_t i = kLstmEntry + 1; i < count; ++i) {
    if (offsets[i] >= 0) {
      lstmEnd = offsets[i];
      break;
    }
  }
  if (lstmEnd - offsets[kLstmEntry] <= 0) return "its network is empty";
  return "";
}

TextRecognizer::TextRecognizer(const std::string& languages, const std::string& folder) {
  if (!IsLanguageList(languages)) {
    error_ = "\"" + languages + "\" is not a text language.";
    return;
  }
  namespace fs = std::filesystem;
  for (const std::string& code : SplitLanguageList(languages)) {
    const fs::path file = fs::u8path(folder) / fs::u8path(code + ".traineddata");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      error_ = "The text language data for \"" + code + "\" is not installed (no " + code +
               ".traineddata in " + folder + ").";
      return;
    }
    const std::string damage = CheckModelFile(file.u8string());
    if (!damage.empty()) {
      error_ = "The text language data " + file.u8string() + " is damaged: " + damage + ".";
      return;
    }
  }
  OneThreadForTheEngine();
  ApiPtr api(TessBaseAPICreate());
  if (!api) {
    error_ = "The text recognition engine could not be created.";
    return;
  }
  int status = -1;
  try {
    status = TessBaseAPIInit2(api.get(), folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY);
  } catch (const std::exception& e) {
    error_ = "The text recognition engine failed while loading \"" + languages + "\": " + e.what() + ".";
    return;
  }
  if (status != 0) {
    error_ = "The text recognition engine could not load \"" + languages + "\" from " + folder +
             ": the language data may be damaged or of another version.";
    return;
  }
  // Whole pages with the engine's layout analysis: a selection may hold
  // several blocks, columns and paragraphs.
  TessBaseAPISetPageSegMode(api.get(), tesseract::PSM_AUTO);
  engine_ = std::make_unique<Engine>();
  engine_->api = std::move(api);
}

TextRecognizer::~TextRecognizer() = default;

Recognition TextRecognizer::Recognize(const platform::Picture& picture) {
  if (!engine_) return Failure(error_);
  Recognition result;
  result.outcome = Recognition::Outcome::NoText;
  const PreparedPicture prepared = PrepareForRecognition(picture);
  if (prepared.blank) return result;
  TessBaseAPI* api = engine_->api.get();
  OneThreadForTheEngine();
  std::vector<std::string> paragraphs;
  try {
    TessBaseAPISetImage(api, prepared.grey.pixels.data(), prepared.grey.width,
                        prepared.grey.height, 1, prepared.grey.width);
    // Screens show about 96 pixels per inch; the engine sizes its analysis
    // by it (and warns when it is not told).
    TessBaseAPISetSourceResolution(api, 96 * prepared.scale);
    if (TessBaseAPIRecognize(api, nullptr) != 0) {
      TessBaseAPIClear(api);
      return Failure("The text recognition engine failed on this picture.");
    }
    std::unique_ptr<TessResultIterator, IteratorDeleter> it(TessBaseAPIGetIterator(api));
    if (it) {
      do {
        if (!IsTextBlock(TessPageIteratorBlockType(TessResultIteratorGetPageIteratorConst(it.get())))) {
          continue;
        }
        TextPtr text(TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_PARA));
        if (text) paragraphs.emplace_back(text.get());
      } while (TessResultIteratorNext(it.get(), tesseract::RIL_PARA));
    }
    TessBaseAPIClear(api);
  } catch (const std::exception& e) {
    TessBaseAPIClear(api);
    return Failure(std::string("The text recognition engine failed: ") + e.what() + ".");
  }
  result.text = JoinParagraphs(paragraphs);
  if (!result.text.empty()) result.outcome = Recognition::Outcome::Text;
  return result;
}

std::string JoinParagraphs(const std::vector<std::string>& paragraphs) {
  std::string joined;
  for (const std::string& paragraph : paragraphs) {
    std::string tidy;
    size_t start = 0;
    while (start < paragraph.size()) {
      size_t end = paragraph.find('\n', start);
      if (end == std::string::npos) end = paragraph.size();
      std::string line = paragraph.substr(start, end - start);
      const size_t last = line.find_last_not_of(" \t\r\f\v");
      line.erase(last == std::string::npos ? 0 : last + 1);
      if (!line.empty()) {
        if (!tidy.empty()) tidy += '\n';
        tidy += line;
      }
      start = end + 1;
    }
    if (tidy.empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += tidy;
  }
  return joined;
}

}  // namespace recognize
