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

// By default no name that coreutils has too lands in bin/, where it would come before the
// system's own tools on PATH; configured empty, every name goes there. Installing again
// finds every name up to date.
TEST(InstallRule, StagesProgramToolNamesAndManualAndCanRunAgain) {
  const std::optional<std::string> dirs[] = {std::nullopt, "", "share/polysum-names"};
  for (const std::optional<std::string>& dir : dirs) {
    SCOPED_TRACE(dir.value_or("by default"));
    const StagedInstall staged(dir);
    const std::pair<const char*, const char*> rounds[] = {{"Installing: ", " (hard link"},
                                                          {"Up-to-date: ", "\n"}};
    for (const auto& [round, line_end] : rounds) {
      const RunResult result = staged.Install();
      ASSERT_EQ(result.status, 0) << result.out << result.err;
      staged.ExpectInstalled();
      std::set<std::string> in_bin = {"polysum"};
      std::set<std::string> apart;
      for (const std::string_view name : ToolNames()) {
        (!staged.CoreutilsDir().empty() && kCoreutilsNames.contains(name) ? apart : in_bin)
            .emplace(name);
        const std::string line = round + staged.ToolName(name) + line_end;
        EXPECT_TRUE(Contains(result.out, line)) << line;
      }
      EXPECT_EQ(EntryNames(staged.Staged(POLYSUM_INSTALL_BINDIR)), in_bin) << round;
      if (!apart.empty()) {
        EXPECT_EQ(EntryNames(staged.Staged(staged.CoreutilsDir())), apart) << round;
      }
      for (const auto& entry :
           std::filesystem::directory_iterator(staged.Staged(POLYSUM_INSTALL_BINDIR))) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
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

// The program installed before changed, as after a rebuild, so that the names may be
// hard links to a file that is no longer the program about to be installed. Such names
// are ours: they are linked again, quietly, and never called up to date.
struct RelinkCase {
  const char* name;
  void (*arrange)(const StagedInstall& staged);
  std::vector<std::string_view> relinked;  // Names that cannot already be up to date.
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
     {}},
    {"ProgramReplacedByTheSameBytes",
     [](const StagedInstall& staged) {
       // An older time than the build's makes the install step copy the program again, as
       // after a rebuild that changed nothing: a new file, and the names keep the old one.
       Backdate(staged.Program());
     },
     ToolNames()},
};

class InstallRuleRelinks : public ::testing::TestWithParam<RelinkCase> {};

TEST_P(InstallRuleRelinks, NamesLinkedToTheProgramReplaced) {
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
                             " (hard link to polysum, in place of a hard link to the polysum "
                             "installed before)\n";
    EXPECT_TRUE(Contains(again.out, line)) << line << "\n" << again.out;
    EXPECT_FALSE(Contains(again.out, "Up-to-date: " + staged.ToolName(name))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRuleRelinks, ::testing::ValuesIn(kRelinkCases), CaseName());

// An upgrade that moves the names that coreutils has too takes them away from where they
// were, so that none is left in front of coreutils on PATH, whether the program is copied
// afresh or found up to date, and whether the new place is given at install time or
// configured in the build; their pages go or come with them. (Someone else's entry at a
// former place is the business of InstallRuleLeavesAlone.)
struct MoveCase {
  const char* name;
  std::optional<std::string> before;  // Where the installation upgraded put the names.
  std::optional<std::string> after;   // Where the upgrade puts them.
  bool configured;                    // Whether `after` is configured in another build tree.
  bool copied_again;                  // Whether the program is copied again, as after a rebuild.
  friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

const MoveCase kMoveCases[] = {
    {"OutOfBinToTheDefault", "", std::nullopt, false, false},
    {"OutOfBinWithTheProgramCopiedAgain", "", std::nullopt, false, true},
    {"FromTheDefaultBackIntoBin", std::nullopt, "", false, false},
    {"FromTheDefaultToAnotherDirectory", std::nullopt, "share/polysum-names", false, true},
    {"FromTheDefaultToADirectoryConfiguredInTheBuild", std::nullopt, "share/polysum-names", true,
     false},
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

  if (c.configured) {
    staged.UseBuildConfiguredWith(*c.after);
    ASSERT_FALSE(HasFatalFailure());
  } else {
    staged.UseCoreutilsDir(c.after);
  }
  const RunResult upgrade = staged.Install();
  ASSERT_EQ(upgrade.status, 0) << upgrade.out << upgrade.err;
  staged.ExpectInstalled();
  EXPECT_EQ(upgrade.err, "");
  const std::string man1 = staged.Staged(POLYSUM_INSTALL_MANDIR "/man1/");
  for (const auto& [name, path] : former) {
    const std::string removal = "Removing: " + path + " (hard link to the polysum installed before";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    EXPECT_TRUE(Contains(upgrade.out, removal)) << removal << "\n" << upgrade.out;
    const std::string page = man1 + std::string(name) + ".1";
    EXPECT_EQ(std::filesystem::is_symlink(page), c.after == "") << page << "\n" << upgrade.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRuleMoves, ::testing::ValuesIn(kMoveCases), CaseName());

// Entries put there by someone else stay as they are, with a warning that names them:
// at the place a name goes to (beside the program, for sha3sum224), and at a place where
// an earlier installation may have linked it (beside the program, for md5sum, which
// coreutils has too). The name gets a manual page only when the entry leads to the
// program, and a page of ours that an earlier installation gave it goes.
struct ForeignCase {
  const char* name;
  bool former_place;  // Whether the entry is at md5sum's former place, not at sha3sum224's.
  bool page;          // Whether the name has a page of ours afterwards.
  void (*arrange)(const std::string& path);
  bool (*unchanged)(const std::string& path);
  std::string_view warning;
  friend void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }
};

bool IsSymbolicLinkTo(const std::string& path, const std::string& target) {
  return std::filesystem::is_symlink(path) && std::filesystem::read_symlink(path) == target;
}

const ForeignCase kForeignCases[] = {
    {"OtherFile", false, false,
     [](const std::string& path) { WriteNewFile(path, "another tool\n"); },
     [](const std::string& path) { return ReadFile(path) == "another tool\n"; },
     " exists and is not this polysum"},
    {"SymbolicLinkToTheProgram", false, true,
     [](const std::string& path) { std::filesystem::create_symlink("polysum", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "polysum"); },
     " is a symbolic link, not a hard link to this polysum"},
    {"SymbolicLinkElsewhere", false, false,
     [](const std::string& path) { std::filesystem::create_symlink("/bin/sh", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "/bin/sh"); },
     " is a symbolic link, not a hard link to this polysum"},
    {"DanglingSymbolicLink", false, false,
     [](const std::string& path) { std::filesystem::create_symlink("missing", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "missing"); },
     " is a symbolic link, not a hard link to this polysum"},
    {"Directory", false, false,
     [](const std::string& path) { std::filesystem::create_directory(path); },
     [](const std::string& path) { return std::filesystem::is_directory(path); },
     " exists and is not this polysum"},
    {"OtherFileAtAFormerPlace", true, false,
     [](const std::string& path) { WriteNewFile(path, "another tool\n"); },
     [](const std::string& path) { return ReadFile(path) == "another tool\n"; },
     " is not a hard link to polysum"},
    {"SymbolicLinkToTheProgramAtAFormerPlace", true, true,
     [](const std::string& path) { std::filesystem::create_symlink("polysum", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "polysum"); },
     " is not a hard link to polysum"},
    {"SymbolicLinkToCoreutilsAtAFormerPlace", true, false,
     [](const std::string& path) { std::filesystem::create_symlink("/usr/bin/md5sum", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "/usr/bin/md5sum"); },
     " is not a hard link to polysum"},
    {"DanglingSymbolicLinkAtAFormerPlace", true, false,
     [](const std::string& path) { std::filesystem::create_symlink("missing", path); },
     [](const std::string& path) { return IsSymbolicLinkTo(path, "missing"); },
     " is not a hard link to polysum"},
};

class InstallRuleLeavesAlone : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(InstallRuleLeavesAlone, EntriesThatAreNotPolysum) {
  const ForeignCase& c = GetParam();
  // Put there before the first install, or over the name after an install that put every
  // name, and its page, beside the program.
  for (const bool installed_before : {false, true}) {
    SCOPED_TRACE(installed_before ? "over a name installed before" : "before any install");
    StagedInstall staged;
    const std::string name = c.former_place ? "md5sum" : "sha3sum224";
    const std::string path = staged.Staged(POLYSUM_INSTALL_BINDIR "/" + name);
    const std::string page = staged.Staged(POLYSUM_INSTALL_MANDIR "/man1/" + name + ".1");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (installed_before) {
      staged.UseCoreutilsDir("");
      ASSERT_EQ(staged.Install().status, 0);
      ASSERT_TRUE(IsSymbolicLinkTo(page, "polysum.1"));
      std::filesystem::remove(path);
      staged.UseCoreutilsDir(std::nullopt);
    }
    ASSERT_EQ(path == staged.ToolName(name), !c.former_place);
    c.arrange(path);

    // Twice: the second install finds this very program in place.
    for (int round = 0; round < 2; ++round) {
      const RunResult result = staged.Install();
      ASSERT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_TRUE(c.unchanged(path)) << round;
      EXPECT_TRUE(Contains(Unwrapped(result.err), path + std::string(c.warning))) << round << "\n"
                                                                                  << result.err;
      for (const char* claim : {"Installing: ", "Up-to-date: ", "Removing: "}) {
        EXPECT_FALSE(Contains(result.out, claim + path)) << round << "\n" << result.out;
      }
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(page)), c.page) << round;
      std::set<std::string> in_bin = {"polysum", name};
      for (const std::string_view other : ToolNames()) {
        if (staged.ToolName(other) == path) continue;
        EXPECT_TRUE(SameFile(staged.ToolName(other), staged.Program())) << round << other;
        if (!kCoreutilsNames.contains(other)) in_bin.emplace(other);
      }
      EXPECT_EQ(EntryNames(staged.Staged(POLYSUM_INSTALL_BINDIR)), in_bin) << round;
    }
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
