/*
 * Checks how the runner reads sharding from the environment and how it splits cases among shards.
 * read_sharding_settings fills RunOptions from an environment table and returns an error text or
 * nothing. It sets options.shard only when both the total and the index are present and valid.
 * keep_shard then gives a shard the cases at positions index, index + total, and so on.
 */
#include "cli/sharding.h"

#include <gtest/gtest.h>

#include <map>

#include "unit/cli/env_table.h"

namespace runner {
namespace {

TEST(ShardingSettings, ValidAndInvalidValues) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> error;
    std::optional<std::pair<std::size_t, std::size_t>> shard;
  };
  // Each row gives the environment, the error text expected back (nullopt when there is none) and
  // the index/total pair expected in options.shard.
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "3"}}, std::nullopt, std::nullopt},  // both are needed
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, std::nullopt, {{2, 3}}},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be a positive number (was 0)", std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "x"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be a positive number (was x)", std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "-1"}},
       "TEST_SHARD_INDEX must be a number (was -1)", std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
       "TEST_SHARD_INDEX must be below TEST_TOTAL_SHARDS (was 2 of 2)", std::nullopt},
  };
  for (const auto& c : cases) {
    RunOptions options;
    // Every error row also expects no shard, so a rejected value must never leave a half-filled
    // shard in the options.
    EXPECT_EQ(read_sharding_settings(options, env_of(c.env)), c.error);
    if (c.shard) {
      ASSERT_TRUE(options.shard);
      EXPECT_EQ(options.shard->index, c.shard->first);
      EXPECT_EQ(options.shard->total, c.shard->second);
    } else {
      EXPECT_FALSE(options.shard);
    }
  }
}

TEST(ShardingSettings, StatusAndXmlFiles) {
  RunOptions options;
  auto env = env_of({{"TEST_TOTAL_SHARDS", "2"},
                     {"TEST_SHARD_INDEX", "0"},
                     {"TEST_SHARD_STATUS_FILE", "/tmp/status"},
                     {"XML_OUTPUT_FILE", "/tmp/out.xml"}});
  // A false result means no error; the status and XML paths are copied into the options exactly as
  // given.
  EXPECT_FALSE(read_sharding_settings(options, env));
  EXPECT_EQ(options.shard_status_file, "/tmp/status");
  EXPECT_EQ(options.xml_output_file, "/tmp/out.xml");
}

TEST(KeepShard, SplitsRoundRobinAndCoversEveryCaseOnce) {
  std::vector<TestCase> cases;
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (const char* n : names) cases.push_back(TestCase{CaseDescriptor{.name = n}, {}, nullptr});
  std::string seen;
  // Joining every shard's names with a separator shows which cases each took: with 7 cases and 3
  // shards, shard 0 takes positions 0, 3 and 6, shard 1 takes 1 and 4, and shard 2 takes 2 and 5.
  for (std::size_t index = 0; index < 3; ++index) {
    for (const auto& c : keep_shard(Shard{index, 3}, cases)) seen += c.descriptor.name;
    seen += "|";
  }
  EXPECT_EQ(seen, "adg|be|cf|");
  EXPECT_EQ(keep_shard(Shard{5, 9}, cases).size(), 1u);  // more shards than cases
  // Index 7 of 9 starts past the last position, 6, so that shard keeps nothing.
  EXPECT_TRUE(keep_shard(Shard{7, 9}, cases).empty());
}

}  // namespace
}  // namespace runner
