#include "core/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace runner {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

std::size_t entries(const std::string& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

TEST(ReplacingFile, TakesThePlaceOfTheOldFileOnlyWhenCommitted) {
  TempDir dir;
  const std::string path = dir.file("report.xml");
  write_file(path, "old");
  {
    auto file = OutputFile::create_replacing(path, "XML_OUTPUT_FILE");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value().write("half a docu").ok());
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(entries(dir.path()), 2u);
  }
  // Dropped without a commit: the old file stays and the temporary one is gone.
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(entries(dir.path()), 1u);

  auto file = OutputFile::create_replacing(path, "XML_OUTPUT_FILE");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file.value().write("new").ok());
  ASSERT_TRUE(file.value().commit().ok());
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(entries(dir.path()), 1u);

  // A file that did not exist appears only at the commit.
  const std::string fresh = dir.file("fresh.xml");
  auto created = OutputFile::create_replacing(fresh, "XML_OUTPUT_FILE");
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(std::filesystem::exists(fresh));
  ASSERT_TRUE(created.value().commit().ok());
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

// A symbolic link, a device or a pipe is never replaced by a regular file: written through.
TEST(ReplacingFile, WhatIsNotARegularFileIsWrittenInPlace) {
  TempDir dir;
  const std::string target = dir.file("target.xml");
  write_file(target, "old");
  const std::string link = dir.file("link.xml");
  std::filesystem::create_symlink(target, link);
  auto file = OutputFile::create_replacing(link, "XML_OUTPUT_FILE");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file.value().write("new").ok());
  ASSERT_TRUE(file.value().commit().ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(target), "new");

  auto device = OutputFile::create_replacing("/dev/null", "XML_OUTPUT_FILE");
  ASSERT_TRUE(device.ok());
  ASSERT_TRUE(device.value().write("nothing").ok());
  ASSERT_TRUE(device.value().commit().ok());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // Errors are those of creating the file itself.
  auto missing =
      OutputFile::create_replacing(dir.file("no/such/dir/report.xml"), "XML_OUTPUT_FILE");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code(), ENOENT);
}

}  // namespace
}  // namespace runner
