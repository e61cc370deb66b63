/*
 * Joins string literals with the build's POLYSUM_CONTACT_ macros at compile time, so each macro
 * must expand to a quoted string, and hands the resulting lines in order to WriteOutput.
 */
#include "install/author_information.h"

#include <unistd.h>

#include <array>
#include <string_view>

#include "base/messages.h"
#include "install/contact.h"

#if !defined(POLYSUM_CONTACT_WEBSITE) || !defined(POLYSUM_CONTACT_ACCOUNT) || \
    !defined(POLYSUM_CONTACT_EMAIL)
#error "The build defines the three POLYSUM_CONTACT_ values"
#endif

namespace polysum {
namespace {

constexpr std::string_view kRule = "----------------------------------------\n";
// 40 dashes plus the newline; the view's size leaves out the literal's terminating null.
static_assert(kRule.size() == 40 + 1);

// The labels end in the full-width colon U+FF1A.
constexpr std::array<std::string_view, 5> kBanner{
    "welcome to our website " POLYSUM_CONTACT_WEBSITE "\n",
    kRule,
    "腾讯扣扣：" POLYSUM_CONTACT_ACCOUNT "\n",
    "电子邮箱：" POLYSUM_CONTACT_EMAIL "\n",
    kRule,
};

}  // namespace

Outcome AuthorInformation() {
  for (const std::string_view line : kBanner) {
    // A failure on the third line leaves the first two already written.
    if (WriteOutput({line}) != Outcome::kSuccess) {
      return Outcome::kOutputFailed;
    }
  }
  return Outcome::kSuccess;
}

}  // namespace polysum
