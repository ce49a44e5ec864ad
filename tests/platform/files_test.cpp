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

  const std::pair<const char*, int> cases[] = {
      {"file", FILETYPE_FILE},         {"dir", FILETYPE_DIR},
      {"link-to-file", FILETYPE_FILE}, {"link-to-dir", FILETYPE_DIR},
      {"missing", FILETYPE_NONE},      {"dangling", FILETYPE_NONE},
      {"fifo", FILETYPE_NONE},         {"file/below-a-file", FILETYPE_NONE},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(FileType(Path(name)), type) << name;
  EXPECT_EQ(FileType(""), FILETYPE_NONE);
}

TEST_F(Files, DeletesPlainAndReadOnlyFiles) {
  Touch("plain");
  Touch("readonly");
  fs::permissions(Path("readonly"), fs::perms::owner_read);
  EXPECT_TRUE(DeleteFile(Path("plain")));
  EXPECT_TRUE(DeleteFile(Path("readonly")));
  EXPECT_FALSE(fs::exists(Path("plain")));
  EXPECT_FALSE(fs::exists(Path("readonly")));
}

TEST_F(Files, RefusesWhatIsNoFile) {
  fs::create_directory(Path("dir"));
  EXPECT_FALSE(DeleteFile(Path("dir")));
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_FALSE(DeleteFile(Path("missing")));
}

TEST_F(Files, DeletingALinkKeepsItsTargetAndItsMode) {
  Touch("target", "keep");
  fs::permissions(Path("target"), fs::perms::owner_read);
  fs::create_symlink(Path("target"), Path("link"));
  EXPECT_TRUE(DeleteFile(Path("link")));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("link"))));
  ASSERT_TRUE(fs::exists(Path("target")));
  EXPECT_EQ(fs::status(Path("target")).permissions(), fs::perms::owner_read);
}

}  // namespace
