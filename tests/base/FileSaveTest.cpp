// Saving a whole file on real file systems: a full tmpfs (mounted by the
// test) leaves an existing file as it was and a new name absent; hard links,
// a folder where no file can be created, device nodes, FIFOs and symbolic
// links are written in place and stay what they were; a regular file in a
// writable folder is replaced by a complete new file with the old mode; a
// FIFO never hangs the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/FileSave.h"
#include "tests/support/FileSystemFixtures.h"

namespace fs = std::filesystem;
using tavro::SaveFileBytes;
using tavro::TSaveWay;
using tavro_test::FifoReader;
using tavro_test::LockedFolder;
using tavro_test::SmallTmpfs;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct stat Status(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Bytes that tell one save from another: a header and numbered lines.
std::string Notes(std::size_t size, char mark) {
  std::string text = "Sampled Notes\r\n";
  while (text.size() < size) text += std::string(1, mark) + "  4 5 99 99 99 99 99\r\n";
  text.resize(size);
  return text;
}

class FileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    dir_ = fs::temp_directory_path() /
           (std::string("tavro_file_save_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// --- the safe save ---

TEST_F(FileSaveTest, RegularFile_inWritableFolder_isReplacedWhole_keepingItsMode) {
  const std::string path = Path("notes.txt");
  WriteAll(path, std::string(4000, 'z'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t before = Status(path).st_ino;
  const auto saved = SaveFileBytes(path, "Sampled Notes\r\n");
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::Replace);
  EXPECT_EQ(ReadAll(path), "Sampled Notes\r\n");
  EXPECT_NE(Status(path).st_ino, before);  // a new file took the name
  EXPECT_EQ(Status(path).st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir_.string()), std::set<std::string>{"notes.txt"});
}

TEST_F(FileSaveTest, NewName_isCreated_withTheUsualMode) {
  const std::string path = Path("new.txt");
  const auto saved = SaveFileBytes(path, Notes(100000, 'A'));
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::Replace);
  EXPECT_EQ(ReadAll(path), Notes(100000, 'A'));
  EXPECT_EQ(Status(path).st_mode & 07777, 0644u);
  EXPECT_EQ(Entries(dir_.string()), std::set<std::string>{"new.txt"});
}

TEST_F(FileSaveTest, EmptyBytes_giveAnEmptyFile) {
  const std::string path = Path("empty.txt");
  WriteAll(path, "old");
  ASSERT_TRUE(SaveFileBytes(path, "").Ok);
  EXPECT_EQ(ReadAll(path), "");
}

// --- a full disk (a real tmpfs) ---

TEST_F(FileSaveTest, FullDisk_leavesTheOldFileAsItWas_andNoTemporary) {
  for (const std::size_t newSize : {15u, 3000u, 10000u}) {
    SmallTmpfs disk(64 * 1024);
    if (!disk.Available()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why();
    const std::string path = disk.File("notes.txt");
    WriteAll(path, Notes(3000, 'E'));
    ASSERT_TRUE(disk.Fill());
    const auto saved = SaveFileBytes(path, Notes(newSize, 'A'));
    EXPECT_FALSE(saved.Ok) << newSize;
    EXPECT_EQ(saved.Reason, "No space left on device");
    EXPECT_EQ(ReadAll(path), Notes(3000, 'E')) << newSize;
    EXPECT_EQ(Entries(disk.Path()), (std::set<std::string>{"filler", "notes.txt"}));
  }
}

TEST_F(FileSaveTest, FullDisk_newName_leavesNoFile) {
  SmallTmpfs disk(64 * 1024);
  if (!disk.Available()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why();
  ASSERT_TRUE(disk.Fill());
  const auto saved = SaveFileBytes(disk.File("new.txt"), Notes(3000, 'A'));
  EXPECT_FALSE(saved.Ok);
  EXPECT_EQ(saved.Reason, "No space left on device");
  EXPECT_EQ(Entries(disk.Path()), std::set<std::string>{"filler"});
}

// In place on a full disk: room is reserved before a byte is overwritten, so
// a save that needs more room fails with the file untouched, and one that
// fits in the file's own room succeeds.
TEST_F(FileSaveTest, FullDisk_hardLinkedFile_keepsItsBytes_unlessTheNewOnesFit) {
  SmallTmpfs disk(64 * 1024);
  if (!disk.Available()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Why();
  const std::string path = disk.File("notes.txt");
  WriteAll(path, Notes(3000, 'E'));
  ASSERT_EQ(::link(path.c_str(), disk.File("other name").c_str()), 0);
  ASSERT_TRUE(disk.Fill());
  const auto tooBig = SaveFileBytes(path, Notes(9000, 'A'));
  EXPECT_FALSE(tooBig.Ok);
  EXPECT_EQ(tooBig.Way, TSaveWay::InPlace);
  EXPECT_EQ(tooBig.Reason, "No space left on device");
  EXPECT_EQ(ReadAll(path), Notes(3000, 'E'));
  const auto fits = SaveFileBytes(path, Notes(200, 'B'));
  ASSERT_TRUE(fits.Ok) << fits.Reason;
  EXPECT_EQ(ReadAll(disk.File("other name")), Notes(200, 'B'));
}

// --- targets that are written in place ---

TEST_F(FileSaveTest, HardLinkedFile_isWrittenInPlace_andKeepsItsLinks) {
  const std::string path = Path("notes.txt");
  WriteAll(path, std::string(5000, 'z'));
  ASSERT_EQ(::link(path.c_str(), Path("link.txt").c_str()), 0);
  const ino_t inode = Status(path).st_ino;
  const auto saved = SaveFileBytes(path, "Sampled Notes\r\n");
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::InPlace);
  EXPECT_EQ(Status(path).st_ino, inode);
  EXPECT_EQ(Status(path).st_nlink, 2u);
  EXPECT_EQ(ReadAll(Path("link.txt")), "Sampled Notes\r\n");  // cut to the new length
}

TEST_F(FileSaveTest, WritableFile_inLockedFolder_isWrittenInPlace_butNoNewFileAppears) {
  fs::create_directory(dir_ / "locked");
  const std::string path = Path("locked/notes.txt");
  WriteAll(path, "earlier notes\r\n");
  LockedFolder lock(Path("locked"));
  if (!lock.Available()) GTEST_SKIP() << lock.Why();
  const auto saved = SaveFileBytes(path, Notes(3000, 'A'));
  const auto fresh = SaveFileBytes(Path("locked/new.txt"), "x");
  lock.Unlock();
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::InPlace);
  EXPECT_EQ(ReadAll(path), Notes(3000, 'A'));
  EXPECT_FALSE(fresh.Ok);
  EXPECT_FALSE(fresh.Reason.empty());
  EXPECT_EQ(Entries(Path("locked")), std::set<std::string>{"notes.txt"});
}

// A node of the null device (character device 1, 3) of the test's own, so
// that the machine's /dev/null is never at stake.
TEST_F(FileSaveTest, NullDevice_isWrittenInPlace_andStaysADevice) {
  const std::string path = Path("null");
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  const auto saved = SaveFileBytes(path, Notes(100000, 'A'));
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::InPlace);
  EXPECT_TRUE(S_ISCHR(Status(path).st_mode));
  EXPECT_EQ(Status(path).st_rdev, makedev(1, 3));
  EXPECT_EQ(Entries(dir_.string()), std::set<std::string>{"null"});
}

TEST_F(FileSaveTest, BlockDevice_isRefused) {
  const std::string path = Path("disk");
  if (::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  const auto saved = SaveFileBytes(path, "Sampled Notes\r\n");
  EXPECT_FALSE(saved.Ok);
  EXPECT_EQ(saved.Reason, "it is a block device, which a save never overwrites");
  EXPECT_TRUE(S_ISBLK(Status(path).st_mode));
}

TEST_F(FileSaveTest, Fifo_withAReader_getsEveryByte_andStaysAFifo) {
  const std::string path = Path("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  FifoReader reader(path, FifoReader::Behaviour::Read);
  ASSERT_TRUE(reader.Opened());
  const std::string bytes = Notes(300000, 'A');  // several times a pipe's buffer
  const auto saved = SaveFileBytes(path, bytes);
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_EQ(saved.Way, TSaveWay::InPlace);
  EXPECT_EQ(reader.Finish(), bytes);
  EXPECT_TRUE(S_ISFIFO(Status(path).st_mode));
}

TEST_F(FileSaveTest, Fifo_failsWithoutHanging_whenNothingReadsOrTheReaderLeaves) {
  const std::string path = Path("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // No reader: the open fails at once.
  auto saved = SaveFileBytes(path, "Sampled Notes\r\n");
  EXPECT_FALSE(saved.Ok);
  EXPECT_EQ(saved.Reason, "it is a FIFO that nothing reads from");
  {
    // A reader that takes nothing: the writes stall for the limit, then fail.
    FifoReader holder(path, FifoReader::Behaviour::Hold);
    ASSERT_TRUE(holder.Opened());
    saved = SaveFileBytes(path, Notes(300000, 'A'), std::chrono::milliseconds(300));
    EXPECT_FALSE(saved.Ok);
    EXPECT_EQ(saved.Reason, "nothing took the bytes for 300 ms");
  }
  {
    // A reader that goes away: "Broken pipe", and the process lives on.
    FifoReader leaver(path, FifoReader::Behaviour::CloseAtOnce);
    ASSERT_TRUE(leaver.Opened());
    saved = SaveFileBytes(path, Notes(300000, 'A'));
    EXPECT_FALSE(saved.Ok);
    EXPECT_EQ(saved.Reason, "Broken pipe");
  }
  EXPECT_TRUE(S_ISFIFO(Status(path).st_mode));
  EXPECT_EQ(Entries(dir_.string()), std::set<std::string>{"fifo"});
}

TEST_F(FileSaveTest, SymbolicLink_savesItsTarget_andStaysALink) {
  WriteAll(Path("real.txt"), "old");
  fs::create_symlink("real.txt", dir_ / "link.txt");
  const auto saved = SaveFileBytes(Path("link.txt"), "Sampled Notes\r\n");
  ASSERT_TRUE(saved.Ok) << saved.Reason;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadAll(Path("real.txt")), "Sampled Notes\r\n");
  // A link that points nowhere yet: its target is made.
  fs::create_symlink("later.txt", dir_ / "dangling.txt");
  ASSERT_TRUE(SaveFileBytes(Path("dangling.txt"), "x").Ok);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
  EXPECT_EQ(ReadAll(Path("later.txt")), "x");
}

// --- refusals ---

TEST_F(FileSaveTest, Refusals_sayWhy) {
  fs::create_directory(dir_ / "folder");
  WriteAll(Path("plain"), "x");
  struct Case {
    std::string path, reason;
  };
  for (const Case& c : {Case{Path("folder"), "Is a directory"}, Case{Path("missing/notes.txt"), "No such file or directory"},
                        Case{Path("plain/notes.txt"), "Not a directory"}, Case{"", "No such file or directory"}}) {
    const auto saved = SaveFileBytes(c.path, "Sampled Notes\r\n");
    EXPECT_FALSE(saved.Ok) << c.path;
    EXPECT_EQ(saved.Reason, c.reason) << c.path;
  }
  EXPECT_EQ(Entries(dir_.string()), (std::set<std::string>{"folder", "plain"}));
}

TEST_F(FileSaveTest, ReadOnlyFile_isNotReplacedBehindItsBack) {
  const std::string path = Path("readonly.txt");
  WriteAll(path, "kept");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  tavro_test::NoDacOverride asUser;
  ASSERT_TRUE(asUser.Available());
  const auto saved = SaveFileBytes(path, "Sampled Notes\r\n");
  EXPECT_FALSE(saved.Ok);
  EXPECT_EQ(saved.Reason, "Permission denied");
  EXPECT_EQ(ReadAll(path), "kept");
}

}  // namespace
