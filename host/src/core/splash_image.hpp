#pragma once
// The splash picture as a data URL, for a splash page that cannot load it by its own address.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::splash {

// assets/loading.png and app/assets/loading.png under the resource folder, loading.png beside the
// program; sorted by path, duplicates dropped. An empty folder contributes nothing.
std::vector<std::filesystem::path> splashImageCandidates(const std::filesystem::path& resourceDir,
                                                           const std::filesystem::path& exeDir);

struct DataUrlResult {
  std::optional<std::string> dataUrl;  // nothing when no candidate has content
  std::optional<std::string> error;    // a candidate existed but could not be read
};

// The first candidate that is an existing, non-empty file, as "data:image/png;base64,...".
DataUrlResult readSplashImageDataUrl(const std::vector<std::filesystem::path>& candidates);

std::string base64Encode(std::string_view bytes);
// Appends the Base64 form of the bytes to `out`.
void base64Append(std::string& out, std::string_view bytes);

}  // namespace glsm::splash
