#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  std::string Path(const char* name) const { return tmp.filePath(name).toStdString(); }
  void Touch(const char* name, const char* content = "x") const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  QTemporaryDir tmp;
};

TEST_F(Files, FileTypeOfEachKindOfPath) {
  Touch("file");
  fs::create_directory(Path("dir"));
  fs::create_symlink(Path("file"), Path("link-to-file"));
  fs::create_directory_symlink(Path("dir"), Path("link-to-dir"));
  fs::create_symlink(Path("gone"), Path("dangling"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);

  const std::pair<const char*, FileKind> cases[] = {
      {"file", FileKind::File},         {"dir", FileKind::Folder},
      {"link-to-file", FileKind::File}, {"link-to-dir", FileKind::Folder},
      {"missing", FileKind::None},      {"dangling", FileKind::None},
      {"fifo", FileKind::None},         {"file/below-a-file", FileKind::None},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(FileType(Path(name)), type) << name;
  EXPECT_EQ(FileType(""), FileKind::None);
}

TEST_F(Files, DeletesPlainAndReadOnlyFiles) {
  Touch("plain");
  Touch("readonly");
  fs::permissions(Path("readonly"), fs::perms::owner_read);
  EXPECT_TRUE(RemoveFile(Path("plain")));
  EXPECT_TRUE(RemoveFile(Path("readonly")));
  EXPECT_FALSE(fs::exists(Path("plain")));
  EXPECT_FALSE(fs::exists(Path("readonly")));
}

TEST_F(Files, RefusesWhatIsNoFile) {
  fs::create_directory(Path("dir"));
  EXPECT_FALSE(RemoveFile(Path("dir")));
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_FALSE(RemoveFile(Path("missing")));
}

TEST_F(Files, DeletingALinkKeepsItsTargetAndItsMode) {
  Touch("target", "keep");
  fs::permissions(Path("target"), fs::perms::owner_read);
  fs::create_symlink(Path("target"), Path("link"));
  EXPECT_TRUE(RemoveFile(Path("link")));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("link"))));
  ASSERT_TRUE(fs::exists(Path("target")));
  EXPECT_EQ(fs::status(Path("target")).permissions(), fs::perms::owner_read);
}

}  // namespace
