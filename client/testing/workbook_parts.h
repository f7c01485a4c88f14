#pragma once
// A written workbook read back as other programs read it: its parts unzipped with libzip, and
// the entries of its style lists found by index, as a cell's style refers to them. Test
// executables only: they link libzip and pugixml.

#include <zip.h>

#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace vantrel {

// Each part of the zip package at `file` by its name ("xl/styles.xml" → its XML); throws
// std::runtime_error when the file is no zip package.
inline std::map<std::string, std::string> unzippedForTest(const std::filesystem::path& file) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) throw std::runtime_error("not a zip file: " + file.string());
  std::map<std::string, std::string> parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, i, 0);
    zip_fread(entry, content.data(), stat.size);
    zip_fclose(entry);
    parts[stat.name] = content;
  }
  zip_close(archive);
  return parts;
}

// The child of `list` at `index` (0 for the first), or an empty node past the last: a cell's
// "s" indexes cellXfs, whose fontId, fillId and borderId index fonts, fills and borders.
inline pugi::xml_node nthChildForTest(pugi::xml_node list, unsigned index) {
  pugi::xml_node node = list.first_child();
  for (unsigned i = 0; i < index && node; ++i) node = node.next_sibling();
  return node;
}

}  // namespace vantrel
