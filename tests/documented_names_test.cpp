// Users read the tool names in the README, the package's description and the manual. The
// manual's lists are made from the tool table by the build; the README and the
// description keep short lists by hand. Each must name exactly the table's tools, and
// say of each name where the package puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "digest/digest.h"
#include "tests/support/known_answers.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

using Names = std::vector<std::string>;

// Every word of `text` that looks like a tool name: lowercase letters and digits ending
// in "sum" and perhaps a size, other than the program's own name; sorted, repeats kept.
Names ToolLikeWords(const std::string& text) {
  static const std::regex kWord("(^|[^A-Za-z0-9_])([a-z][a-z0-9]*sum[0-9]*)(?![A-Za-z0-9_])");
  Names words;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kWord);
       match != std::sregex_iterator(); ++match) {
    if ((*match)[2] != "polysum") words.push_back((*match)[2]);
  }
  std::sort(words.begin(), words.end());
  return words;
}

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

Names AllTools() {
  Names names;
  for (const Tool& tool : HashNames) names.emplace_back(tool.tool_name);
  return Sorted(names);
}

Names CoreutilsTools() {
  std::istringstream listed(POLYSUM_COREUTILS_TOOL_NAMES);
  return Sorted({std::istream_iterator<std::string>(listed), {}});
}

Names OwnTools() {
  const Names all = AllTools();
  const Names coreutils = CoreutilsTools();
  Names own;
  std::set_difference(all.begin(), all.end(), coreutils.begin(), coreutils.end(),
                      std::back_inserter(own));
  return own;
}

// `text` with every run of white space made one space.
std::string Unwrapped(std::string_view text) {
  std::string unwrapped;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) == 0) {
      unwrapped += c;
    } else if (unwrapped.empty() || unwrapped.back() != ' ') {
      unwrapped += ' ';
    }
  }
  return unwrapped;
}

// The sentences of unwrapped `text`, each without its full stop.
Names Sentences(const std::string& text) {
  Names sentences;
  std::size_t start = 0;
  for (std::size_t stop = text.find(". "); stop != std::string::npos;
       start = stop + 2, stop = text.find(". ", start)) {
    sentences.push_back(text.substr(start, stop - start));
  }
  sentences.push_back(text.substr(start));
  return sentences;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Sorts the tool names of each sentence by the folder it names, as the package places
// them: /usr/lib/polysum for the names that coreutils has too, /usr/bin for the others;
// a name in a sentence that names neither is out of place.
struct Placed {
  Names apart;
  Names beside;
  Names elsewhere;
};

Placed PlaceBySentence(const std::string& text) {
  Placed placed;
  for (const std::string& sentence : Sentences(text)) {
    Names& into = Contains(sentence, "/usr/lib/polysum") ? placed.apart
                  : Contains(sentence, "/usr/bin")       ? placed.beside
                                                         : placed.elsewhere;
    const Names words = ToolLikeWords(sentence);
    into.insert(into.end(), words.begin(), words.end());
  }
  placed.apart = Sorted(placed.apart);
  placed.beside = Sorted(placed.beside);
  return placed;
}

TEST(DocumentedNames, ReadmeListsEveryToolUnderItsTitleAndNamesNoOther) {
  const std::string readme = ReadFile(POLYSUM_SOURCE_DIR "/README.md");
  // The paragraph under the title is the list.
  const std::size_t start = readme.find("\n\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(ToolLikeWords(readme.substr(start, readme.find("\n\n", start + 2) - start)),
            AllTools());
  const Names tools = AllTools();
  for (const std::string& word : ToolLikeWords(readme)) {
    EXPECT_TRUE(std::binary_search(tools.begin(), tools.end(), word))
        << word << " is named but is no tool of the table";
  }
}

TEST(DocumentedNames, PackageDescriptionPlacesEveryToolWhereThePackageDoes) {
  const std::string control = ReadFile(POLYSUM_SOURCE_DIR "/debian/control");
  const std::size_t start = control.find("\nDescription:");
  ASSERT_NE(start, std::string::npos);
  const Placed placed = PlaceBySentence(Unwrapped(control.substr(start)));
  EXPECT_EQ(placed.apart, CoreutilsTools());
  EXPECT_EQ(placed.beside, OwnTools());
  EXPECT_EQ(placed.elsewhere, Names{});
}

// The manual's entries and lists come from the build; they are checked here against the
// published names of the algorithms and the program's table.
TEST(DocumentedNames, ManualGivesEachToolItsPublishedAlgorithmAndLength) {
  const std::string manual = ReadFile(POLYSUM_MAN_PAGE);
  for (const Tool& tool : HashNames) {
    const auto* vectors =
        std::find_if(std::begin(kPublishedVectors), std::end(kPublishedVectors),
                     [&](const PublishedVectors& v) { return v.algorithm == tool.algorithm; });
    ASSERT_NE(vectors, std::end(kPublishedVectors)) << tool.tool_name;
    const std::string entry =
        ".B " + std::string(tool.tool_name) + "\n" + std::string(vectors->published_name) + " (";
    const std::size_t at = manual.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    const std::string line = manual.substr(at, manual.find('\n', at + entry.size()) - at);
    EXPECT_TRUE(line.ends_with("), " + std::to_string(2 * tool.digest_size) + ".")) << line;
  }
}

TEST(DocumentedNames, ManualFilesAndSeeAlsoPlaceEveryTool) {
  // Font changes taken out, so that each name stands alone.
  const std::string manual =
      std::regex_replace(ReadFile(POLYSUM_MAN_PAGE), std::regex(R"(\\f[BIRP])"), "");
  const std::size_t files = manual.find("\n.SH FILES\n");
  const std::size_t see_also = manual.find("\n.SH SEE ALSO\n");
  ASSERT_NE(files, std::string::npos);
  ASSERT_NE(see_also, std::string::npos);
  const Placed placed =
      PlaceBySentence(Unwrapped(manual.substr(files, manual.find("\n.SH ", files + 1) - files)));
  EXPECT_EQ(placed.apart, CoreutilsTools());
  EXPECT_EQ(placed.beside, OwnTools());
  EXPECT_EQ(placed.elsewhere, Names{});
  EXPECT_EQ(ToolLikeWords(manual.substr(see_also)), CoreutilsTools());
}

}  // namespace
}  // namespace polysum::test
