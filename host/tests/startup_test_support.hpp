/*
 * Gives tests real files to work on: a uniquely named folder that lives as long as its object, and
 * helpers that move whole files byte for byte.
 */
#pragma once
// A private temporary folder per test, removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace glsm::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the final name over the X characters, so it needs a string it may change.
    std::string tmpl = (std::filesystem::temp_directory_path() / "glsm-test-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // A copy would remove the same folder a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace glsm::testing
