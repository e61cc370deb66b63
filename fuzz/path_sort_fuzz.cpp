// The input is a list of paths, one a line; NUL bytes, which no path holds, are dropped.
// Sorting the list and dropping repeats must give what sorting the same paths as
// std::string and dropping repeats gives: bytes compared as unsigned, a prefix first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "digest/file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> expected;
  polysum::PathList list;
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    std::string path(input.substr(0, end));
    std::erase(path, '\0');
    list.Add(path);
    expected.push_back(std::move(path));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  list.SortUnique();
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  if (list.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list.c_str(i) != expected[i]) std::abort();
  }
  return 0;
}
