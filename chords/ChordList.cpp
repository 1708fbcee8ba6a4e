#include "chords/ChordList.h"

#include <cstdio>
#include <memory>
#include <system_error>

namespace tavro {
namespace {
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

std::vector<std::string> SplitChordList(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    items.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) items.emplace_back(bytes.substr(start));
  return items;
}

TChordList ReadChordListFile(const std::filesystem::path& path) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) return {TChordListStatus::Unreadable, {}};
  if (!exists) return {TChordListStatus::Missing, {}};

  // C stdio, because a directory opens like a file on Linux and only the
  // read reports the fault (ferror); a stream would hide it as an empty file.
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {TChordListStatus::Unreadable, {}};
  std::string bytes;
  char block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, n);
  if (std::ferror(file.get())) return {TChordListStatus::Unreadable, {}};
  return {TChordListStatus::Ok, SplitChordList(bytes)};
}

}  // namespace tavro
