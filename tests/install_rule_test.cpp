#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "digest/digest.h"
#include "tests/support/case_name.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

constexpr std::string_view kOutdatedProgram = "#!/bin/sh\necho outdated\n";

// `text` with every run of white space made one space, as before CMake wrapped it.
std::string Unwrapped(std::string_view text) {
  std::string unwrapped;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space) {
      unwrapped += c;
    } else if (unwrapped.empty() || unwrapped.back() != ' ') {
      unwrapped += ' ';
    }
  }
  return unwrapped;
}

std::vector<std::string_view> ToolNames() {
  std::vector<std::string_view> names;
  names.reserve(HashNames.size());
  for (const Tool& tool : HashNames) names.emplace_back(tool.tool_name);
  return names;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void WriteNewFile(const std::string& path, std::string_view content) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << content;
}

// Makes the file at `path` a day older than the built program. The install step copies the
// program only over a file whose time is a second or more away from the build's, so an
// outdated program written within a second of the build would pass for up to date.
void Backdate(const std::string& path) {
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(POLYSUM_BUILT_PROGRAM) - std::chrono::hours(24));
}

// The names that the tool table marks as coreutils' too, which a system package links
// apart from the program, since the system's own tools hold them.
const std::set<std::string_view> kCoreutilsNames = [] {
  std::set<std::string_view> names;
  std::string_view list = POLYSUM_COREUTILS_TOOL_NAMES;
  while (!list.empty()) {
    const std::size_t space = std::min(list.find(' '), list.size());
    names.insert(list.substr(0, space));
    list.remove_prefix(std::min(space + 1, list.size()));
  }
  return names;
}();

// The names of the entries in `dir`.
std::set<std::string> EntryNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Where the names that coreutils has too go by default, below the prefix.
constexpr std::string_view kDefaultCoreutilsDir = "lib/polysum";

// `cmake --install` of this build into a staging directory: the prefix lies inside the
// temporary tree too, so an install that ignored DESTDIR would show there, not in /usr.
// Given `coreutils_dir`, the install script is run with that directory for the names
// that coreutils has too, empty for beside the program.
class StagedInstall {
 public:
  StagedInstall() = default;
  explicit StagedInstall(std::optional<std::string> coreutils_dir)
      : coreutils_dir_(std::move(coreutils_dir)) {}

  [[nodiscard]] RunResult Install() const {
    const std::vector<std::string> argv =
        !coreutils_dir_
            ? std::vector<std::string>{"cmake", "--install", build_dir_, "--prefix", prefix_}
            : std::vector<std::string>{"cmake", "-DCMAKE_INSTALL_PREFIX=" + prefix_,
                                       "-DPOLYSUM_COREUTILS_NAMES_DIR=" + *coreutils_dir_, "-P",
                                       build_dir_ + "/cmake_install.cmake"};
    return RunCase({.argv = argv,
                    .env = {"PATH=" + search_path_, "DESTDIR=" + stage_},
                    .binary = POLYSUM_CMAKE_COMMAND});
  }

  /// Has the installs that follow put the names that coreutils has too in `dir` (empty:
  /// beside the program), or, given nothing, where the build was configured to.
  void UseCoreutilsDir(std::optional<std::string> dir) { coreutils_dir_ = std::move(dir); }

  /// Has the installs that follow run the install step of a build tree configured with
  /// `dir` for the names that coreutils has too, holding this build's program.
  void UseBuildConfiguredWith(const std::string& dir) {
    build_dir_ = tmp_.Path("other-build");
    const std::vector<std::string> argv = {"cmake",
                                           "-S",
                                           POLYSUM_SOURCE_DIR,
                                           "-B",
                                           build_dir_,
                                           "-G",
                                           POLYSUM_CMAKE_GENERATOR,
                                           "-C",
                                           POLYSUM_OTHER_BUILD_CACHE,
                                           "-DPOLYSUM_COREUTILS_NAMES_DIR=" + dir};
    const RunResult configured = RunCase({.argv = argv, .binary = POLYSUM_CMAKE_COMMAND});
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    // Installed as built: the tree's program is this build's.
    std::filesystem::copy_file(
        POLYSUM_BUILT_PROGRAM,
        build_dir_ + "/" + std::filesystem::path(POLYSUM_BUILT_PROGRAM).filename().string());
    coreutils_dir_.reset();
    configured_dir_ = dir;
  }

  /// Makes the staging directory (DESTDIR), or the prefix within it, a symbolic link to a
  /// directory of another name, before anything is installed.
  void ReachThroughSymbolicLink(bool prefix) {
    const std::string link = prefix ? stage_ + prefix_ : stage_;
    const std::string real = link + "-real";
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_directory_symlink(std::filesystem::path(real).filename(), link);
  }

  /// Has the install step look for commands in `dir` before the system's directories.
  void SearchFirst(const std::string& dir) { search_path_ = dir + ":" + search_path_; }

  [[nodiscard]] std::string Staged(std::string_view relative) const {
    return stage_ + prefix_ + "/" + std::string(relative);
  }
  [[nodiscard]] std::string Program() const { return Staged(POLYSUM_INSTALL_BINDIR "/polysum"); }
  [[nodiscard]] std::string CoreutilsDir() const {
    return coreutils_dir_.value_or(configured_dir_);
  }
  [[nodiscard]] std::string ToolName(std::string_view name) const {
    const bool apart = !CoreutilsDir().empty() && kCoreutilsNames.contains(name);
    return Staged((apart ? CoreutilsDir() : POLYSUM_INSTALL_BINDIR) + "/" + std::string(name));
  }

  void ExpectInstalled() const {
    EXPECT_EQ(ReadFile(Program()), ReadFile(POLYSUM_BUILT_PROGRAM));
    for (const std::string_view name : ToolNames()) {
      EXPECT_TRUE(SameFile(ToolName(name), Program())) << name;
    }
    const std::string manual = ReadFile(Staged(POLYSUM_INSTALL_MANDIR "/man1/polysum.1"));
    EXPECT_EQ(manual, ReadFile(POLYSUM_MAN_PAGE));
    EXPECT_TRUE(Contains(manual, "\n.TH POLYSUM 1 ")) << "no title line";
    EXPECT_TRUE(Contains(manual, " \"polysum " POLYSUM_VERSION "\" ")) << "no version";
    EXPECT_FALSE(std::filesystem::exists(prefix_)) << "DESTDIR was ignored";
  }

 private:
  std::optional<std::string> coreutils_dir_;
  std::string configured_dir_ = std::string(kDefaultCoreutilsDir);
  TempDir tmp_;
  std::string build_dir_ = POLYSUM_BUILD_DIR;
  std::string prefix_ = tmp_.Path("prefix");
  std::string stage_ = tmp_.Path("stage");
  std::string search_path_ = "/usr/bin:/bin";
};

// The table's column says which names coreutils ships: the install step keeps exactly
// those out of bin/. Checked against the coreutils of this system, where there is one.
TEST(InstallRule, TheCoreutilsColumnNamesTheToolsThatCoreutilsShips) {
  std::set<std::string_view> shipped;
  for (const std::string_view name : ToolNames()) {
    const std::string path = "/usr/bin/" + std::string(name);
    if (access(path.c_str(), X_OK) != 0) continue;
    const RunResult version = RunCase({.argv = {path, "--version"}, .binary = path});
    if (Contains(version.out, "(GNU coreutils)")) shipped.insert(name);
  }
  if (shipped.empty()) GTEST_SKIP() << "no tool name is a program of GNU coreutils here";
  EXPECT_EQ(shipped, kCoreutilsNames);
}

// By default no name that coreutils has too lands in bin/, where it would come before the
// system's own tools on PATH.
TEST(InstallRule, StagesProgramToolNamesAndManualAndCanRunAgain) {
  const StagedInstall staged;
  const RunResult first = staged.Install();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  staged.ExpectInstalled();
  std::set<std::string> in_bin = {"polysum"};
  std::set<std::string> apart;
  for (const std::string_view name : ToolNames()) {
    (kCoreutilsNames.contains(name) ? apart : in_bin).emplace(name);
    EXPECT_TRUE(Contains(first.out, "Installing: " + staged.ToolName(name) + " (hard link"))
        << name;
  }
  EXPECT_EQ(EntryNames(staged.Staged(POLYSUM_INSTALL_BINDIR)), in_bin);
  EXPECT_EQ(EntryNames(staged.Staged(kDefaultCoreutilsDir)), apart);
  for (const auto& entry :
       std::filesystem::directory_iterator(staged.Staged(POLYSUM_INSTALL_BINDIR))) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  EXPECT_EQ(first.err, "");

  const RunResult second = staged.Install();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  staged.ExpectInstalled();
  for (const std::string_view name : ToolNames()) {
    EXPECT_TRUE(Contains(second.out, "Up-to-date: " + staged.ToolName(name) + "\n")) << name;
  }
  EXPECT_EQ(second.err, "");
}

// Only POSIX tools are used: a `stat` that takes no option, as on systems whose stat(1)
// has none of GNU's, leaves the second install finding every name up to date.
TEST(InstallRule, TellsHardLinksWithoutStatOptions) {
  const TempDir tools;
  tools.Write("stat", "#!/bin/sh\necho \"stat: unknown option $1\" >&2\nexit 1\n");
  std::filesystem::permissions(tools.Path("stat"), std::filesystem::perms::owner_all);
  StagedInstall staged;
  staged.SearchFirst(tools.root());
  ASSERT_EQ(staged.Install().status, 0);
  const RunResult again = staged.Install();
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  staged.ExpectInstalled();
  for (const std::string_view name : ToolNames()) {
    EXPECT_TRUE(Contains(again.out, "Up-to-date: " + staged.ToolName(name) + "\n")) << again.out;
  }
}

// Serial numbers repeat across file systems. Here `ls -i` gives every file the serial 7
// and `df -P` puts every directory on a file system of its own: a foreign file in
// lib/polysum shares the program's serial but not its file system, and is left alone.
TEST(InstallRule, TellsFilesApartByFileSystemAsWellAsSerialNumber) {
  const TempDir tools;
  tools.Write("ls",
              "#!/bin/sh\neval \"path=\\${$#}\"\n[ -e \"$path\" ] || exit 2\n"
              "printf '7 %s\\n' \"$path\"\n");
  tools.Write("df",
              "#!/bin/sh\neval \"path=\\${$#}\"\n[ -e \"$path\" ] || exit 1\n"
              "printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n"
              "fake 1000 1 999 1%% %s\\n' \"$(dirname -- \"$path\")\"\n");
  for (const char* tool : {"ls", "df"}) {
    std::filesystem::permissions(tools.Path(tool), std::filesystem::perms::owner_all);
  }
  StagedInstall staged;
  staged.SearchFirst(tools.root());
  const std::string foreign = staged.ToolName("md5sum");
  std::filesystem::create_directories(std::filesystem::path(foreign).parent_path());
  WriteNewFile(foreign, "another tool\n");

  const RunResult result = staged.Install();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(foreign), "another tool\n");
  EXPECT_TRUE(Contains(Unwrapped(result.err), foreign + " exists and is not this polysum"))
      << result.err;
  EXPECT_FALSE(Contains(result.out, foreign)) << result.out;
  EXPECT_TRUE(SameFile(staged.ToolName("sha1sum"), staged.Program()));
}

TEST(InstallRule, LinksTheNamesWhereAsked) {
  for (const std::string dir : {"", "share/polysum-names"}) {
    const StagedInstall staged(dir);
    for (const char* round : {"Installing: ", "Up-to-date: "}) {
      const RunResult result = staged.Install();
      ASSERT_EQ(result.status, 0) << result.out << result.err;
      staged.ExpectInstalled();
      std::set<std::string> in_bin = {"polysum"};
      std::set<std::string> apart;
      for (const std::string_view name : ToolNames()) {
        (!dir.empty() && kCoreutilsNames.contains(name) ? apart : in_bin).emplace(name);
        EXPECT_TRUE(Contains(result.out, round + staged.ToolName(name))) << round << name;
      }
      EXPECT_EQ(EntryNames(staged.Staged(POLYSUM_INSTALL_BINDIR)), in_bin) << dir << round;
      if (!dir.empty()) {
        EXPECT_EQ(EntryNames(staged.Staged(dir)), apart) << dir << round;
      }
      EXPECT_EQ(result.err, "") << round;
    }
  }
}

// The manual reader of the system, where there is one, for `man -w`.
std::optional<std::string> ManualReader() {
  for (const char* dir : {"/usr/bin", "/bin"}) {
    const std::string man = std::string(dir) + "/man";
    if (access(man.c_str(), X_OK) == 0) return man;
  }
  return std::nullopt;
}

// Each name beside the program, and so on PATH, gets a manual page: a relative symbolic
// link to polysum.1, as the Debian package has for the names in /usr/bin. The names kept
// apart, off PATH, get none, so that `man md5sum` stays the page of coreutils' tool. An
// upgrade that moves names moves their pages with them; installing again changes nothing.
TEST(InstallRule, GivesEachNameBesideTheProgramAManualPage) {
  const std::optional<std::string> man = ManualReader();
  StagedInstall staged;
  const std::string man1 = staged.Staged(POLYSUM_INSTALL_MANDIR "/man1");
  const std::pair<const char*, std::optional<std::string>> rounds[] = {
      {"first", std::nullopt},
      {"every name beside the program", ""},
      {"back to the default", std::nullopt},
      {"again", std::nullopt},
  };
  for (const auto& [round, dir] : rounds) {
    staged.UseCoreutilsDir(dir);
    const RunResult result = staged.Install();
    ASSERT_EQ(result.status, 0) << round << "\n" << result.out << result.err;
    EXPECT_EQ(result.err, "") << round;
    for (const std::string_view name : ToolNames()) {
      const std::string page = man1 + "/" + std::string(name) + ".1";
      const bool beside = !kCoreutilsNames.contains(name) || dir == "";
      if (beside) {
        EXPECT_EQ(std::filesystem::is_symlink(page) ? std::filesystem::read_symlink(page) : "",
                  "polysum.1")
            << round << ": " << page;
      } else {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(page)))
            << round << ": " << page;
      }
      if (man) {
        const std::vector<std::string> argv = {*man, "-M", staged.Staged(POLYSUM_INSTALL_MANDIR),
                                               "-w", std::string(name)};
        EXPECT_EQ(RunCase({.argv = argv, .binary = *man}).out, beside ? man1 + "/polysum.1\n" : "")
            << round << ": " << name;
      }
    }
  }
  EXPECT_TRUE(Contains(staged.Install().out, "Up-to-date: " + man1 + "/sha3sum256.1\n"));
}

// A page of someone else's under a name's page stays as it is, with a warning.
TEST(InstallRule, LeavesAManualPageOfSomeoneElse) {
  const StagedInstall staged;
  const std::string page = staged.Staged(POLYSUM_INSTALL_MANDIR "/man1/sha3sum384.1");
  std::filesystem::create_directories(std::filesystem::path(page).parent_path());
  const std::pair<const char*, void (*)(const std::string&)> foreign[] = {
      {"file", [](const std::string& path) { WriteNewFile(path, ".TH OTHER 1\n"); }},
      {"symbolic link elsewhere",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("other.1", path);
       }},
  };
  for (const auto& [what, arrange] : foreign) {
    arrange(page);
    const std::string before = std::filesystem::is_symlink(page)
                                   ? std::filesystem::read_symlink(page).string()
                                   : ReadFile(page);
    const RunResult result = staged.Install();
    ASSERT_EQ(result.status, 0) << what << "\n" << result.out << result.err;
    EXPECT_EQ(std::filesystem::is_symlink(page) ? std::filesystem::read_symlink(page).string()
                                                : ReadFile(page),
              before)
        << what;
    EXPECT_TRUE(
        Contains(Unwrapped(result.err), page + " exists and is not a link to polysum's page"))
        << what << "\n"
        << result.err;
  }
}

// An earlier installation changed so that some names are polysum without being hard links
// to the program about to be installed. Such names are ours: they are linked again,
// quietly, reported for what they were, and never called up to date.
struct RelinkCase {
  const char* name;
  void (*arrange)(const StagedInstall& staged);
  std::vector<std::string_view> relinked;  // Names that cannot already be up to date.
  std::string_view was;                    // What the install step says they were.
  friend void PrintTo(const RelinkCase& c, std::ostream* out) { *out << c.name; }
};

const RelinkCase kRelinkCases[] = {
    {"NamesLinkedToAnOutdatedProgram",
     [](const StagedInstall& staged) {
       // Rewritten in place, so that the names show the outdated program too, as after an
       // earlier release was installed.
       std::ofstream(staged.Program(), std::ios::binary | std::ios::trunc) << kOutdatedProgram;
       Backdate(staged.Program());
       ASSERT_EQ(ReadFile(staged.ToolName("md5sum")), kOutdatedProgram);
     },
     {},
     ""},
    {"ProgramReplacedByTheSameBytes",
     [](const StagedInstall& staged) {
       // An older time than the build's makes the install step copy the program again, as
       // after a rebuild that changed nothing: a new file, and the names keep the old one.
       Backdate(staged.Program());
     },
     ToolNames(), "a hard link to the polysum installed before"},
    {"NamesCopiedFromAnOutdatedProgram",
     [](const StagedInstall& staged) {
       WriteNewFile(staged.Program(), kOutdatedProgram);
       Backdate(staged.Program());
       for (const std::string_view name : ToolNames()) {
         WriteNewFile(staged.ToolName(name), kOutdatedProgram);
       }
     },
     ToolNames(), "a copy of the polysum installed before"},
    {"ProgramRemoved",
     [](const StagedInstall& staged) { std::filesystem::remove(staged.Program()); }, ToolNames(),
     "a copy of it"},
    {"NameIsACopyOfTheProgram",
     [](const StagedInstall& staged) {
       std::filesystem::remove(staged.ToolName("sha256sum"));
       std::filesystem::copy_file(staged.Program(), staged.ToolName("sha256sum"));
     },
     {"sha256sum"},
     "a copy of it"},
};

class InstallRuleRelinks : public ::testing::TestWithParam<RelinkCase> {};

TEST_P(InstallRuleRelinks, NamesThatArePolysumInAnotherForm) {
  const StagedInstall staged;
  ASSERT_EQ(staged.Install().status, 0);
  GetParam().arrange(staged);
  ASSERT_FALSE(HasFatalFailure());

  const RunResult again = staged.Install();
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  staged.ExpectInstalled();
  EXPECT_EQ(again.err, "");
  for (const std::string_view name : GetParam().relinked) {
    const std::string line = "Installing: " + staged.ToolName(name) +
                             " (hard link to polysum, in place of " + std::string(GetParam().was) +
                             ")\n";
    EXPECT_TRUE(Contains(again.out, line)) << line << "\n" << again.out;
    EXPECT_FALSE(Contains(again.out, "Up-to-date: " + staged.ToolName(name))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRuleRelinks, ::testing::ValuesIn(kRelinkCases), CaseName());

// An upgrade that moves the names that coreutils has too takes them away from where they
// were, so that none is left in front of coreutils on PATH, whether the program is copied
// afresh or found up to date, and whether the new place is given at install time or
// configured in the build. Only hard links to the polysum replaced go: anything else
// there stays, with a warning, and a name left beside the program keeps its manual page.
enum class Foreign { kNone, kFile, kLinkToTheProgram };

struct MoveCase {
  const char* name;
  std::optional<std::string> before;  // Where the installation upgraded put the names.
  std::optional<std::string> after;   // Where the upgrade puts them.
  std::string_view foreign;           // A name whose place someone else's entry took...
  Foreign kind;                       // ...and what that entry is.
  bool configured;                    // Whether `after` is configured in another build tree.
  bool copied_again;                  // Whether the program is copied again, as after a rebuild.
  friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

const MoveCase kMoveCases[] = {
    {"OutOfBinToTheDefault", "", std::nullopt, "", Foreign::kNone, false, false},
    {"OutOfBinWithTheProgramCopiedAgain", "", std::nullopt, "", Foreign::kNone, false, true},
    {"OutOfBinPastAForeignFile", "", std::nullopt, "md5sum", Foreign::kFile, false, false},
    {"OutOfBinPastASymbolicLinkToTheProgram", "", std::nullopt, "sha256sum",
     Foreign::kLinkToTheProgram, false, false},
    {"FromTheDefaultBackIntoBin", std::nullopt, "", "", Foreign::kNone, false, false},
    {"FromTheDefaultToAnotherDirectory", std::nullopt, "share/polysum-names", "", Foreign::kNone,
     false, true},
    {"FromTheDefaultToADirectoryConfiguredInTheBuild", std::nullopt, "share/polysum-names", "",
     Foreign::kNone, true, false},
};

class InstallRuleMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(InstallRuleMoves, LeaveNoHardLinkWhereTheNamesWere) {
  const MoveCase& c = GetParam();
  StagedInstall staged(c.before);
  ASSERT_EQ(staged.Install().status, 0);
  if (c.copied_again) Backdate(staged.Program());
  std::vector<std::pair<std::string_view, std::string>> former;
  former.reserve(kCoreutilsNames.size());
  for (const std::string_view name : kCoreutilsNames) {
    former.emplace_back(name, staged.ToolName(name));
  }
  const auto foreign_kept = [&c](const std::string& path) {
    return c.kind == Foreign::kFile ? ReadFile(path) == "another tool\n"
                                    : std::filesystem::is_symlink(path) &&
                                          std::filesystem::read_symlink(path) == "polysum";
  };
  if (c.kind == Foreign::kFile) WriteNewFile(staged.ToolName(c.foreign), "another tool\n");
  if (c.kind == Foreign::kLinkToTheProgram) {
    std::filesystem::remove(staged.ToolName(c.foreign));
    std::filesystem::create_symlink("polysum", staged.ToolName(c.foreign));
  }

  if (c.configured) {
    staged.UseBuildConfiguredWith(*c.after);
    ASSERT_FALSE(HasFatalFailure());
  } else {
    staged.UseCoreutilsDir(c.after);
  }
  const RunResult upgrade = staged.Install();
  ASSERT_EQ(upgrade.status, 0) << upgrade.out << upgrade.err;
  staged.ExpectInstalled();
  const std::string man1 = staged.Staged(POLYSUM_INSTALL_MANDIR "/man1/");
  for (const auto& [name, path] : former) {
    const std::string removal = "Removing: " + path + " (hard link to the polysum installed before";
    const bool kept = name == c.foreign;
    if (kept) {
      EXPECT_TRUE(foreign_kept(path)) << path;
      EXPECT_TRUE(Contains(Unwrapped(upgrade.err),
                           path + " is not a hard link to the polysum installed before"))
          << upgrade.err;
      EXPECT_FALSE(Contains(upgrade.out, removal)) << upgrade.out;
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
      EXPECT_TRUE(Contains(upgrade.out, removal)) << removal << "\n" << upgrade.out;
    }
    // A name on PATH beside the program, the one kept there included, has its page.
    const bool beside = c.after == "" || (kept && c.before == "");
    const std::string page = man1 + std::string(name) + ".1";
    EXPECT_EQ(std::filesystem::is_symlink(page), beside) << page << "\n" << upgrade.out;
  }
  if (c.foreign.empty()) {
    EXPECT_EQ(upgrade.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRuleMoves, ::testing::ValuesIn(kMoveCases), CaseName());

// Entries put there by someone else stay as they are, with a warning that names them:
// at the place a name goes to, and at a place where an earlier installation may have
// linked it (beside the program, for a name that coreutils has too).
struct ForeignCase {
  const char* name;
  bool former_place;  // Whether the entry is at md5sum's former place, not at sha1sum's.
  void (*arrange)(const std::string& path);
  bool (*unchanged)(const std::string& path);
  std::string_view warning;
  friend void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }
};

bool IsSymbolicLinkTo(const std::string& path, const std::string& target) {
  return std::filesystem::is_symlink(path) && std::filesystem::read_symlink(path) == target;
}

const ForeignCase kForeignCases[] = {
    {"OtherFile", false, [](const std::string& path) { WriteNewFile(path, "another tool\n"); },
     [](const std::string& path) { return ReadFile(path) == "another tool\n"; },
     " exists and is not this polysum"},
    {"SymbolicLinkToTheProgram", false,
     [](const std::string& path) { std::filesystem::create_symlink("polysum", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "polysum"); },
     " is a symbolic link, not a hard link to this polysum"},
    {"Directory", false, [](const std::string& path) { std::filesystem::create_directory(path); },
     [](const std::string& path) { return std::filesystem::is_directory(path); },
     " exists and is not this polysum"},
    {"SymbolicLinkToCoreutilsAtAFormerPlace", true,
     [](const std::string& path) { std::filesystem::create_symlink("/usr/bin/md5sum", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "/usr/bin/md5sum"); },
     " is not a hard link to the polysum installed before"},
    {"DanglingSymbolicLinkAtAFormerPlace", true,
     [](const std::string& path) { std::filesystem::create_symlink("missing", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "missing"); },
     " is not a hard link to the polysum installed before"},
};

class InstallRuleLeavesAlone : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(InstallRuleLeavesAlone, EntriesThatAreNotPolysum) {
  const StagedInstall staged;
  const std::string path = GetParam().former_place ? staged.Staged(POLYSUM_INSTALL_BINDIR "/md5sum")
                                                   : staged.ToolName("sha1sum");
  ASSERT_NE(path, staged.ToolName("md5sum"));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  GetParam().arrange(path);

  // Once with no program there yet, once over this very program.
  for (int round = 0; round < 2; ++round) {
    const RunResult result = staged.Install();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(GetParam().unchanged(path)) << round;
    EXPECT_TRUE(Contains(Unwrapped(result.err), path + std::string(GetParam().warning)))
        << round << "\n"
        << result.err;
    EXPECT_FALSE(Contains(result.out, path)) << round;
    EXPECT_TRUE(SameFile(staged.ToolName("md5sum"), staged.Program())) << round;
    EXPECT_TRUE(SameFile(staged.ToolName("sha3sum512"), staged.Program())) << round;
  }
}

// A staging directory or prefix reached through a symbolic link is the place the names go
// to under another spelling: installing twice finds every name there and moves none.
TEST(InstallRule, ThroughASymbolicLinkInstallsTwiceQuietly) {
  for (const bool prefix : {false, true}) {
    SCOPED_TRACE(prefix ? "prefix" : "DESTDIR");
    StagedInstall staged;
    staged.ReachThroughSymbolicLink(prefix);
    for (const char* round : {"first", "second"}) {
      const RunResult result = staged.Install();
      ASSERT_EQ(result.status, 0) << round << "\n" << result.out << result.err;
      staged.ExpectInstalled();
      EXPECT_FALSE(Contains(result.out, "Removing:")) << round << "\n" << result.out;
      EXPECT_EQ(result.err, "") << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRuleLeavesAlone, ::testing::ValuesIn(kForeignCases),
                         CaseName());

}  // namespace
}  // namespace polysum::test
