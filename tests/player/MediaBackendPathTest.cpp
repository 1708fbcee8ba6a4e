// One table for the three real media back ends (MIDI, playbin, CD): a path
// that is neither a regular file nor a block device (a FIFO nobody writes
// to, a character device) is refused with a clear error before anything
// opens it, so the user-interface thread never blocks on it; and a huge file
// the user opens (4 GiB, sparse) is turned down by its contents without
// being read whole (the CD back end opens only the drive, never a file the
// user names).
//
// A watchdog stands by for a back end that would open the FIFO anyway: after
// a few seconds it opens the FIFO's writing end again and again, which
// releases a blocked opener; the test then fails because the watchdog had to
// step in, instead of hanging.
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "player/backends/CdBackend.h"
#include "player/backends/MidiBackend.h"
#include "player/backends/PlaybinBackend.h"

namespace {

// Releases whoever blocks opening the FIFO's reading end, from a grace
// period on, until it is destroyed.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo) : fifo_(std::move(fifo)) {
    thread_ = std::thread([this] {
      const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::chrono::steady_clock::now() < graceEnd) continue;
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ++releases_;
          ::close(fd);
        }
      }
    });
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;
  ~FifoWatchdog() {
    stop_ = true;
    thread_.join();
  }
  int Releases() const { return releases_; }

 private:
  std::string fifo_;
  std::atomic<bool> stop_{false};
  std::atomic<int> releases_{0};
  std::thread thread_;
};

using MakeBackend = std::function<std::unique_ptr<IMediaBackend>(const std::string& path)>;

}  // namespace

Q_DECLARE_METATYPE(MakeBackend)

class MediaBackendPathTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string fifo_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    fifo_ = QFile::encodeName(dir_.filePath("song.mid")).toStdString();
    QCOMPARE(::mkfifo(fifo_.c_str(), 0644), 0);
  }

  void open_refusesWhatIsNotAFileOrADisc_beforeOpeningIt_data() {
    QTest::addColumn<MakeBackend>("make");
    QTest::addColumn<QString>("node");
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QString>("text");
    const MakeBackend midi = [](const std::string&) { return std::make_unique<TMidiBackend>(); };
    const MakeBackend playbin = [](const std::string&) { return std::make_unique<TPlaybinBackend>("fakevideosink"); };
    const MakeBackend cd = [](const std::string& path) { return std::make_unique<TCdBackend>(path); };
    const QString fifo = QString::fromStdString(fifo_);
    const QString fileText = "The file %1 cannot be read: it is %2, not a regular file";
    const QString discText = "%1 is not a CD drive or disc image: it is %2, not a regular file";
    QTest::newRow("MIDI, FIFO") << midi << fifo << std::uint32_t{meFileUnreadable} << fileText.arg(fifo, "a FIFO");
    QTest::newRow("playbin, FIFO") << playbin << fifo << std::uint32_t{meFileUnreadable} << fileText.arg(fifo, "a FIFO");
    QTest::newRow("CD, FIFO") << cd << fifo << std::uint32_t{meNoDrive} << discText.arg(fifo, "a FIFO");
    const QString zero = "/dev/zero";
    QTest::newRow("MIDI, /dev/zero") << midi << zero << std::uint32_t{meFileUnreadable}
                                     << fileText.arg(zero, "a character device");
    QTest::newRow("playbin, /dev/zero") << playbin << zero << std::uint32_t{meFileUnreadable}
                                        << fileText.arg(zero, "a character device");
    QTest::newRow("CD, /dev/zero") << cd << zero << std::uint32_t{meNoDrive} << discText.arg(zero, "a character device");
  }
  void open_refusesWhatIsNotAFileOrADisc_beforeOpeningIt() {
    QFETCH(MakeBackend, make);
    QFETCH(QString, node);
    QFETCH(std::uint32_t, code);
    QFETCH(QString, text);
    const std::string path = QFile::encodeName(node).toStdString();
    std::unique_ptr<IMediaBackend> backend = make(path);
    TMediaStatus status;
    int releases = 0;
    {
      FifoWatchdog watchdog(fifo_);
      status = backend->Open({path, dtAutoSelect, false});
      releases = watchdog.Releases();
    }
    backend->Close();
    QCOMPARE(releases, 0);  // nothing blocked on the FIFO
    QCOMPARE(status.Code, code);
    QCOMPARE(QString::fromStdString(status.Text), text);
    struct stat st {};
    QVERIFY(::stat(fifo_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }

  void open_hugeFile_isTurnedDown_withoutReadingItWhole_data() {
    QTest::addColumn<MakeBackend>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QString>("textPart");
    QTest::newRow("MIDI") << MakeBackend([](const std::string&) { return std::make_unique<TMidiBackend>(); })
                          << "huge.mid" << std::uint32_t{meUnsupportedFile} << "too large to be a MIDI file";
    QTest::newRow("playbin") << MakeBackend([](const std::string&) { return std::make_unique<TPlaybinBackend>("fakevideosink"); })
                             << "huge.avi" << std::uint32_t{meUnsupportedFile} << "No media device plays the file";
  }
  void open_hugeFile_isTurnedDown_withoutReadingItWhole() {
    QFETCH(MakeBackend, make);
    QFETCH(QString, name);
    QFETCH(std::uint32_t, code);
    QFETCH(QString, textPart);
    const std::string path = QFile::encodeName(dir_.filePath(name)).toStdString();
    QCOMPARE(::truncate(path.c_str(), 0), -1);  // not there yet
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const bool sized = ::ftruncate(fd, off_t{4} << 30) == 0;
    ::close(fd);
    QVERIFY(sized);
    std::unique_ptr<IMediaBackend> backend = make(path);
    const TMediaStatus status = backend->Open({path, dtAutoSelect, false});
    backend->Close();
    ::unlink(path.c_str());
    QCOMPARE(status.Code, code);
    QVERIFY2(QString::fromStdString(status.Text).contains(textPart), status.Text.c_str());
  }
};

QTEST_GUILESS_MAIN(MediaBackendPathTest)
#include "MediaBackendPathTest.moc"
