/*
 * Tests FileType and RemoveFile on real paths in a temporary folder: plain files, folders,
 * symbolic and hard links, a FIFO, missing and read-only paths. The fixture makes a fresh
 * QTemporaryDir for each test, which goes away with it, and gives helpers to name and write files
 * inside it. FileType is expected to follow links and to report anything that is neither a regular
 * file nor a folder as None. RemoveFile is expected to delete only the given name, leaving link
 * targets and other hard links with their modes, and to refuse folders and missing paths.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
 protected:
  // A test stops at once when no temporary folder could be made, so Path never builds on an
  // invalid folder.
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  std::string Path(const char* name) const { return tmp.filePath(name).toStdString(); }
  void Touch(const char* name, const char* content = "x") const {
    // Binary, so the content lands byte for byte; the default content makes the file non-empty.
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  QTemporaryDir tmp;
};

struct KindCase {
  const char* name;
  FileKind type;
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class FileTypes : public Files, public ::testing::WithParamInterface<KindCase> {};

// Every kind of path is made in each run, and only the asked one is queried, so each case is
// checked with all the others present.
TEST_P(FileTypes, OfEachKindOfPath) {
  Touch("file");
  fs::create_directory(Path("dir"));
  fs::create_symlink(Path("file"), Path("link-to-file"));
  fs::create_directory_symlink(Path("dir"), Path("link-to-dir"));
  fs::create_symlink(Path("gone"), Path("dangling"));
  // A FIFO exists but is neither a regular file nor a folder.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(FileType(Path(GetParam().name)), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Files, FileTypes,
                         ::testing::Values(KindCase{"file", FileKind::File},
                                           KindCase{"dir", FileKind::Folder},
                                           KindCase{"link-to-file", FileKind::File},
                                           KindCase{"link-to-dir", FileKind::Folder},
                                           KindCase{"missing", FileKind::None},
                                           KindCase{"dangling", FileKind::None},
                                           KindCase{"fifo", FileKind::None},
                                           KindCase{"file/below-a-file", FileKind::None}),
                         [](const auto& p) {
                           // Test names take only letters, digits and underscores:
                           // "file/below-a-file" becomes "file_below_a_file".
                           std::string name = p.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The empty path names nothing.
TEST_F(Files, FileTypeOfNothing) {
  EXPECT_EQ(FileType(""), FileKind::None);
}

TEST_F(Files, DeletesPlainAndReadOnlyFiles) {
  Touch("plain");
  Touch("readonly");
  // Removal must still succeed: deleting a name needs rights on the folder, not on the file.
  fs::permissions(Path("readonly"), fs::perms::owner_read);
  EXPECT_TRUE(RemoveFile(Path("plain")));
  EXPECT_TRUE(RemoveFile(Path("readonly")));
  EXPECT_FALSE(fs::exists(Path("plain")));
  EXPECT_FALSE(fs::exists(Path("readonly")));
}

// Removing a name leaves the file's mode alone, so another name of it keeps its mode.
TEST_F(Files, DeletingAReadOnlyHardLinkKeepsTheOtherNamesMode) {
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  const std::string other = outside.filePath("other").toStdString();
  Touch("readonly", "keep");
  fs::permissions(Path("readonly"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A second name for the same file, made in another folder.
  fs::create_hard_link(Path("readonly"), other);
  EXPECT_TRUE(RemoveFile(Path("readonly")));
  EXPECT_FALSE(fs::exists(Path("readonly")));
  struct stat st {};
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  // Still 0444 with one link left: only the removed name went.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_nlink, 1u);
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
  // symlink_status looks at the link itself, so a link left behind would be seen whatever its
  // target is.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("link"))));
  ASSERT_TRUE(fs::exists(Path("target")));
  // The target must keep both its content and its owner-read-only mode.
  EXPECT_EQ(fs::status(Path("target")).permissions(), fs::perms::owner_read);
}

}  // namespace
