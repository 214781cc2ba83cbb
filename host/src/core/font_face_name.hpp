#pragma once
// The family a font file's face belongs to, read from the file's own name table, so that an
// installed font can be drawn by the name the system's font matching knows it by (file names
// such as DejaVuSansMono.ttf are rarely a family name).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glsm::core {

struct FontFaceName {
  std::string family;    // the face's family (name 1), in English where the table has it
  bool regular = true;   // upright and of normal weight: the face a lookup by family alone finds
};

// Bytes of the file from `offset`, at most `length` of them (fewer at its end, none past it).
using FontByteReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// The first face of a TrueType, OpenType or collection file; nothing when the file is no such
// font or names no family.
std::optional<FontFaceName> readFontFaceName(const FontByteReader& read);

// The same for a file on disk; only the tables needed are read.
std::optional<FontFaceName> fontFaceNameOfFile(const std::string& path);

}  // namespace glsm::core
