#include "digest/hash_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace polysum {
namespace {

TEST(InArray, FindsEachToolAtItsIndex) {
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    EXPECT_EQ(InArray(HashNames, HashNames[i].tool_name), static_cast<int>(i));
  }
}

}  // namespace
}  // namespace polysum
