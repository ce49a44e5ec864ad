// What is no regular file at the statistics path (a FIFO, a socket, a device, a folder, links
// to those, a link loop, a dangling link) is refused by load and by save alike, at once, and
// everything stays as it was; the same things at the old statistics path are not deleted. Every
// call runs on a thread of its own, so a call that hangs fails its test instead of stopping the
// whole run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/stream_faults.h"
#include "stats/stat.h"
#include "stats/statsfile.h"
#include "support/expect.h"
#include "support/records.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const Record kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};

// Runs call on a thread of its own and gives its result, or nothing when it does not come
// back within a few seconds; the test then fails and unblock is called until the call ends.
template <typename F>
std::optional<std::invoke_result_t<F>> Quickly(F call, const std::function<void()>& unblock) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(5s) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "the call did not come back";
  for (int i = 0; done.wait_for(10ms) != std::future_status::ready; ++i) {
    if (i == 1000) {
      std::fprintf(stderr, "a hanging call cannot be unblocked; ending the tests\n");
      std::_Exit(1);
    }
    if (unblock) unblock();
  }
  done.get();
  return std::nullopt;
}

// A game folder whose statistics file was loaded, and the list then marked unsaved: the old
// data that a refused load or save must leave alone.
class AtTheStatsPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.Valid());
    TStat::list.reset();
    TStat::saved = true;
    ASSERT_TRUE(game.WriteStats(FileBytes({kAnn}, Layout::Steam)));
    Layout layout = Layout::Alpha;
    ASSERT_EQ(ReadStatsFile(layout), 1);
    TStat::saved = false;
    list = TStat::list.get();
    fs::remove(kStatsPath);
  }
  void TearDown() override {
    TStat::list.reset();
    TStat::saved = true;
  }

  // A load that must be refused: 0, and list, flag and layout as they were.
  void ExpectLoadRefused(const std::function<void()>& unblock = {}) {
    Layout layout = Layout::Alpha;  // the loaded file was in the other layout
    const auto result = Quickly([&] { return ReadStatsFile(layout); }, unblock);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(layout, Layout::Alpha);
    EXPECT_EQ(TStat::list.get(), list);
    ASSERT_EQ(TStat::list->size(), 1u);
    ExpectRecord(EntryAt(0), kAnn);
    EXPECT_FALSE(TStat::saved);
  }

  GameFolder game;
  StreamFaultsScope faults;
  const TList* list = nullptr;
};

// Both headers are 15 characters; a first line that starts like one and runs on for 64 MB
// is refused without being read whole.
TEST_F(AtTheStatsPath, AFirstLineLongerThanAnyHeaderIsRefused) {
  ASSERT_TRUE(game.WriteStats("userstats steam" + std::string(64 << 20, 'x')));
  ExpectLoadRefused();
}

enum class Odd { File, Fifo, FifoWithWriter, Socket, Device, Folder, LinkLoop, DanglingLink };

struct OddCase {
  const char* label;
  Odd kind;
  bool viaLink;  // the thing is elsewhere, and a symbolic link to it is at the path
};
void PrintTo(const OddCase& c, std::ostream* os) {
  *os << c.label;
}

// What is at the path, and where a link there leads, as far as a test can see.
struct Shape {
  mode_t at = 0;
  std::string linkTo;
  mode_t leadsTo = 0;
  std::set<std::string> names;  // of the statistics folder and of the link's target folder
  bool operator==(const Shape&) const = default;
};

class OddPaths : public AtTheStatsPath, public ::testing::WithParamInterface<OddCase> {
 protected:
  void SetUp() override {
    AtTheStatsPath::SetUp();
    if (!HasFatalFailure()) Make();
  }
  void TearDown() override {
    for (int fd : held) close(fd);
    AtTheStatsPath::TearDown();
  }

  void Make() {
    const OddCase& c = GetParam();
    target = at;
    if (c.viaLink) {
      fs::create_directory("elsewhere");
      target = "elsewhere/thing";
    }
    switch (c.kind) {
      case Odd::File:
        ASSERT_TRUE(WriteFileBytes(target, "old"));
        break;
      case Odd::Fifo:
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        break;
      case Odd::FifoWithWriter: {
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        // Holding both ends keeps a writer there, and what it wrote would pass for a file.
        const int fd = open(target.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        const Bytes bytes = FileBytes({kAnn, kAnn}, Layout::Steam);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        break;
      }
      case Odd::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(target.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, target.c_str(), target.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(fd, 1), 0);
        break;
      }
      case Odd::Device:  // a null device of our own, never the system's
        if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
          GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
        }
        break;
      case Odd::Folder:
        fs::create_directory(target);
        break;
      case Odd::LinkLoop:
        fs::create_symlink(fs::path(at).filename(), at);
        break;
      case Odd::DanglingLink:
        fs::create_symlink("gone.dat", at);
        break;
    }
    if (c.viaLink) fs::create_symlink(fs::absolute(target), at);
  }

  Shape ShapeNow() const {
    Shape s;
    struct stat st {};
    if (lstat(at, &st) == 0) s.at = st.st_mode & S_IFMT;
    if (S_ISLNK(s.at)) s.linkTo = fs::read_symlink(at).string();
    if (stat(at, &st) == 0) s.leadsTo = st.st_mode & S_IFMT;
    for (const char* dir : {"sys/stats", "elsewhere"}) {
      std::error_code ec;
      for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
           it.increment(ec)) {
        s.names.insert(it->path().string());
      }
    }
    return s;
  }

  // A call that hangs on a FIFO gets going once a writer comes, and ends when it goes.
  void Unblock() {
    for (int fd : held) close(fd);
    held.clear();
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }

  const char* at = kStatsPath;  // where it is
  std::string target;           // the odd thing itself
  std::vector<int> held;        // descriptors that keep it going
};

TEST_P(OddPaths, LoadIsRefusedAtOnceAndKeepsEverything) {
  const Shape before = ShapeNow();
  ExpectLoadRefused([this] { Unblock(); });
  EXPECT_EQ(ShapeNow(), before);
}

TEST_P(OddPaths, SaveIsRefusedAtOnceAndLeavesThePathAsItWas) {
  const Shape before = ShapeNow();
  const auto result = Quickly([] { return WriteStatsFile(Layout::Steam); }, [this] { Unblock(); });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, SaveResult::CannotWrite);
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(ShapeNow(), before);
}

INSTANTIATE_TEST_SUITE_P(
    StatsFile, OddPaths,
    ::testing::Values(
        OddCase{"fifo", Odd::Fifo, false}, OddCase{"fifo_with_writer", Odd::FifoWithWriter, false},
        OddCase{"socket", Odd::Socket, false}, OddCase{"char_device", Odd::Device, false},
        OddCase{"folder", Odd::Folder, false}, OddCase{"link_to_fifo", Odd::Fifo, true},
        OddCase{"link_to_fifo_with_writer", Odd::FifoWithWriter, true},
        OddCase{"link_to_socket", Odd::Socket, true},
        OddCase{"link_to_char_device", Odd::Device, true},
        OddCase{"link_to_folder", Odd::Folder, true}, OddCase{"link_loop", Odd::LinkLoop, false},
        OddCase{"dangling_link", Odd::DanglingLink, false}),
    [](const auto& p) { return std::string(p.param.label); });

// The same things at sys/stats/stats.dat, which every load deletes when it is a file: only a
// regular file, or a link to one (the link, not the file), goes; everything else stays.
class OldStatsPaths : public OddPaths {
 protected:
  OldStatsPaths() { at = kOldStatsPath; }
};

TEST_P(OldStatsPaths, OnlyAFileOrALinkToOneIsDeletedAtLoad) {
  const bool file = GetParam().kind == Odd::File;
  Shape expected = ShapeNow();
  if (file) {
    expected.at = expected.leadsTo = 0;
    expected.linkTo.clear();
    expected.names.erase(kOldStatsPath);
  }
  ExpectLoadRefused([this] { Unblock(); });  // there is no statistics file
  EXPECT_EQ(ShapeNow(), expected);
  if (file) {
    EXPECT_EQ(fs::is_regular_file(target), GetParam().viaLink);  // the link's file stays
  }
}

INSTANTIATE_TEST_SUITE_P(StatsFile, OldStatsPaths,
                         ::testing::Values(OddCase{"file", Odd::File, false},
                                           OddCase{"link_to_file", Odd::File, true},
                                           OddCase{"fifo", Odd::Fifo, false},
                                           OddCase{"fifo_with_writer", Odd::FifoWithWriter, false},
                                           OddCase{"socket", Odd::Socket, false},
                                           OddCase{"char_device", Odd::Device, false},
                                           OddCase{"folder", Odd::Folder, false},
                                           OddCase{"link_to_fifo", Odd::Fifo, true},
                                           OddCase{"link_to_socket", Odd::Socket, true},
                                           OddCase{"link_to_char_device", Odd::Device, true},
                                           OddCase{"link_to_folder", Odd::Folder, true},
                                           OddCase{"link_loop", Odd::LinkLoop, false},
                                           OddCase{"dangling_link", Odd::DanglingLink, false}),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
