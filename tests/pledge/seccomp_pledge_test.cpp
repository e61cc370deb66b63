// The emulation of pledge(2) itself, call by call: each case pledges in a child process
// and makes one call there; the child's end tells whether the filter let the call through
// (status 0) or killed the process (128 + SIGSYS). A filter that allowed too much would
// pass the end-to-end suite without proving anything, so these cases show it refuses.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "base/io.h"
#include "base/system_pledge.h"
#include "tests/support/case_name.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

constexpr int kKilled = 128 + SIGSYS;

// What a case's call works on: paths and an open file, all made before the child forks,
// since a pledge may leave the child unable to allocate or open anything.
struct Fixture {
  TempDir dir;
  std::string file = dir.Write("file", "bytes");
  std::string folder = dir.MakeDir("folder");
  std::string absent = dir.Path("absent");
  UniqueFd open_file{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  pid_t parent = getpid();  // the child's parent: the test process
};

// A call made after the pledges; true when it succeeded.
using Call = bool (*)(const Fixture&);

struct CallCase {
  std::string name;
  std::vector<const char*> pledges;
  Call call;
  int status;  ///< 0, or kKilled
};

void PrintTo(const CallCase& c, std::ostream* out) {
  *out << c.name;
}

bool ReadsOpenFile(const Fixture& f) {
  char byte = 0;
  struct stat status {};
  return pread(f.open_file.Get(), &byte, 1, 0) == 1 && read(f.open_file.Get(), &byte, 1) == 1 &&
         fstat(f.open_file.Get(), &status) == 0 && lseek(f.open_file.Get(), 0, SEEK_SET) == 0;
}
bool WritesStandardError(const Fixture& /*f*/) {
  return write(STDERR_FILENO, "", 0) == 0;
}
bool Allocates(const Fixture& /*f*/) {
  const std::vector<char> block(std::size_t{1} << 20, 'x');  // large enough to be mapped
  return block.back() == 'x';
}
bool OpensForReading(const Fixture& f) {
  return UniqueFd(open(f.file.c_str(), O_RDONLY | O_CLOEXEC)).Valid();
}
bool ListsFolder(const Fixture& f) {
  const UniqueDir dir(opendir(f.folder.c_str()));
  return dir && readdir(dir.get()) != nullptr;
}
bool QueriesByPath(const Fixture& f) {
  struct stat status {};
  return stat(f.file.c_str(), &status) == 0 && lstat(f.file.c_str(), &status) == 0 &&
         access(f.file.c_str(), R_OK) == 0;
}
bool OpensForWriting(const Fixture& f) {
  return UniqueFd(open(f.file.c_str(), O_WRONLY | O_CLOEXEC)).Valid();
}
bool OpensForReadingAndWriting(const Fixture& f) {
  return UniqueFd(open(f.file.c_str(), O_RDWR | O_CLOEXEC)).Valid();
}
bool CreatesForReading(const Fixture& f) {
  return UniqueFd(open(f.absent.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)).Valid();
}
bool TruncatesForReading(const Fixture& f) {
  return UniqueFd(open(f.file.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC)).Valid();
}
bool LinksAndUnlinks(const Fixture& f) {
  return linkat(AT_FDCWD, f.file.c_str(), AT_FDCWD, f.absent.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
         unlink(f.absent.c_str()) == 0;
}
bool Unlinks(const Fixture& f) {
  return unlink(f.file.c_str()) == 0;
}
bool MakesFolder(const Fixture& f) {
  return mkdir(f.absent.c_str(), 0700) == 0;
}
// A signal whose default action is to do nothing, so that the child goes on if it gets it.
bool SignalsItself(const Fixture& /*f*/) {
  return raise(SIGURG) == 0;
}
bool SignalsItsParent(const Fixture& f) {
  return syscall(SYS_tgkill, f.parent, f.parent, 0) == 0;
}
bool ExitsAtOnce(const Fixture& /*f*/) {
  return true;
}

// Ends the child at once with `status`. Straight to the kernel, and not declared
// [[noreturn]]: before a call that does not return, AddressSanitizer makes calls of its
// own, which an empty pledge would kill the child for.
void ExitChild(int status) {
  syscall(SYS_exit_group, status);
}

// The status of a child that makes `pledges`, each of which must succeed, then `call`.
int StatusOfChild(const std::vector<const char*>& pledges, Call call, const Fixture& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    bool pledged = true;
    for (const char* promises : pledges) pledged = pledged && SystemPledge(promises) == 0;
    ExitChild(!pledged ? 100 : call(f) ? 0 : 101);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return ShellStatus(status);
}

class EmulatedPledgeCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(EmulatedPledgeCall, IsAllowedOrKills) {
  const Fixture f;
  ASSERT_TRUE(f.open_file.Valid());
  EXPECT_EQ(StatusOfChild(GetParam().pledges, GetParam().call, f), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmulatedPledgeCall,
    ::testing::Values(
        CallCase{"StdioReadsAndQueriesAnOpenFile", {"stdio"}, ReadsOpenFile, 0},
        CallCase{"StdioWrites", {"stdio"}, WritesStandardError, 0},
        CallCase{"StdioAllocates", {"stdio"}, Allocates, 0},
        CallCase{"StdioOpensNothingByPath", {"stdio"}, OpensForReading, kKilled},
        CallCase{"StdioQueriesNothingByPath", {"stdio"}, QueriesByPath, kKilled},
        CallCase{"StdioListsNoFolder", {"stdio"}, ListsFolder, kKilled},
        CallCase{"StdioSignalsItself", {"stdio"}, SignalsItself, 0},
        CallCase{"StdioSignalsNoOtherProcess", {"stdio"}, SignalsItsParent, kKilled},
        CallCase{"RpathOpensForReading", {"stdio rpath"}, OpensForReading, 0},
        CallCase{"RpathListsFolders", {"stdio rpath"}, ListsFolder, 0},
        CallCase{"RpathQueriesByPath", {"stdio rpath"}, QueriesByPath, 0},
        CallCase{"RpathOpensNotForWriting", {"stdio rpath"}, OpensForWriting, kKilled},
        CallCase{"RpathOpensNotForReadingAndWriting",
                 {"stdio rpath"},
                 OpensForReadingAndWriting,
                 kKilled},
        CallCase{"RpathCreatesNothing", {"stdio rpath"}, CreatesForReading, kKilled},
        CallCase{"RpathTruncatesNothing", {"stdio rpath"}, TruncatesForReading, kKilled},
        CallCase{"RpathLinksNothing", {"stdio rpath"}, LinksAndUnlinks, kKilled},
        CallCase{"RpathRemovesNothing", {"stdio rpath"}, Unlinks, kKilled},
        CallCase{"CpathLinksAndUnlinks", {"stdio rpath cpath"}, LinksAndUnlinks, 0},
        CallCase{"CpathMakesFolders", {"stdio cpath"}, MakesFolder, 0},
        CallCase{"CpathOpensNothing", {"stdio cpath"}, OpensForReading, kKilled},
        CallCase{"ANarrowerPledgeHoldsAfterAWiderOne",
                 {"stdio rpath cpath", "stdio"},
                 OpensForReading,
                 kKilled},
        CallCase{"RepeatingAPledgeGrantsNothingMore",
                 {"stdio rpath", "stdio rpath"},
                 LinksAndUnlinks,
                 kKilled},
        CallCase{"SpacesAroundWordsDoNotMatter", {"  stdio   rpath "}, OpensForReading, 0},
        CallCase{"AnEmptyPledgeAllowsExit", {""}, ExitsAtOnce, 0},
        CallCase{"AnEmptyPledgeAllowsNothingElse", {""}, WritesStandardError, kKilled}),
    CaseName());

// Pledges OpenBSD refuses, refused alike, leaving the promises as they were.
struct RefusalCase {
  std::string name;
  const char* before;  ///< made first, and must succeed; may be null
  const char* refused;
  int error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class EmulatedPledgeRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The child exits with the errno of the refused pledge, after showing that files can
// still be opened when nothing was pledged before it.
TEST_P(EmulatedPledgeRefusal, GivesTheErrorAndChangesNothing) {
  const Fixture f;
  const RefusalCase& c = GetParam();
  const pid_t pid = fork();
  if (pid == 0) {
    if (c.before != nullptr && SystemPledge(c.before) != 0) _exit(100);
    if (SystemPledge(c.refused) == 0) _exit(101);
    const int error = errno;
    if (c.before == nullptr && !OpensForReading(f)) _exit(102);
    _exit(error);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(ShellStatus(status), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmulatedPledgeRefusal,
    ::testing::Values(RefusalCase{"AnUnknownWord", nullptr, "stdio rpth", EINVAL},
                      RefusalCase{"AWordCutShort", nullptr, "stdi", EINVAL},
                      RefusalCase{"AWordInAnotherCase", nullptr, "STDIO", EINVAL},
                      RefusalCase{"APromiseNotHeldBefore", "stdio", "stdio rpath", EPERM},
                      RefusalCase{"AnotherPromiseNotHeldBefore", "stdio rpath", "stdio cpath",
                                  EPERM}),
    CaseName());

}  // namespace
}  // namespace polysum::test
