/*
 * Finds the splash picture on disk and turns it into a Base64 data URL. splashImageCandidates
 * builds the path list, and readSplashImageDataUrl walks it until a file with content or a read
 * error ends the search. No state is kept between calls.
 */
#include "core/splash_image.hpp"

#include <algorithm>

#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"
#include "platform/system_error.hpp"

namespace fs = std::filesystem;

namespace glsm::splash {

std::vector<fs::path> splashImageCandidates(const fs::path& resourceDir, const fs::path& exeDir) {
  std::vector<fs::path> out;
  if (!resourceDir.empty()) {
    out.push_back(resourceDir / "assets" / "loading.png");
    out.push_back(resourceDir / "app" / "assets" / "loading.png");
  }
  if (!exeDir.empty()) out.push_back(exeDir / "loading.png");
  // std::unique drops only neighbouring duplicates, so the list must be sorted first. The sort
  // also sets the search order: "app/assets/loading.png" comes before "assets/loading.png" under
  // the same folder.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  base64Append(out, bytes);
  return out;
}

void base64Append(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", two give three characters and "=". For
  // example, "M" becomes "TQ==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

DataUrlResult readSplashImageDataUrl(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    const std::string path = core::utf8Path(candidate);
    if (!platform::isRegularFile(path)) continue;
    auto data = platform::readWholeFile(path);
    // A read error ends the search at once, whereas a missing or empty file only moves it to the
    // next candidate.
    if (auto* error = std::get_if<platform::IoError>(&data)) return {std::nullopt, platform::systemErrorText(error->code)};
    const std::string& bytes = std::get<std::string>(data);
    if (bytes.empty()) continue;
    return {"data:image/png;base64," + base64Encode(bytes), std::nullopt};
  }
  return {};
}

}  // namespace glsm::splash
