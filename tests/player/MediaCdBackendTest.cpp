// The audio CD back end on a real BIN/CUE disc image of three tracks that
// the test makes with sox: libcdio's table of contents, playing through
// cdiocddasrc into the suite's PulseAudio server, TMSF positions, track
// changes, Eject, and a machine without a drive. Failed opens, playing to
// the disc's end and pause are in the contract of every back end
// (MediaBackendContractTest.cpp).
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cdio/cdio.h>

#include "player/backends/CdBackend.h"
#include "player/Tmsf.h"
#include "player/CdStatus.h"
#include "tests/support/MediaFixtures.h"

using namespace media_test;

class MediaCdBackendTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString cue_;
  static TMediaOpenRequest CdRequest() { return {{}, dtCDAudio, true}; }
  static TTmsf At(IMediaBackend& cd) { return UnpackTmsf(cd.Position().Value); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QString error = MakeDiscImage(dir_.path(), {3, 4, 2}, &cue_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  void open_readsTheTableOfContents() {
    TCdBackend cd(QFile::encodeName(cue_).toStdString());
    const TMediaStatus s = cd.Open(CdRequest());
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(cd.Tracks().Value, 3u);
    QCOMPARE(cd.Length().Value, MsfLength(9 * 75));  // 0:09:00
    QCOMPARE(At(cd), (TTmsf{1, 0, 0, 0}));
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpStopped});
    QVERIFY(cd.Capabilities().HasTracks);
    QVERIFY(cd.Capabilities().CanEject);
    QVERIFY(!cd.Capabilities().CanStep);
  }

  void nextThenPlay_reportsTrack2AfterASecond() {
    TCdBackend cd(QFile::encodeName(cue_).toStdString());
    QVERIFY(cd.Open(CdRequest()).Ok());
    QVERIFY(cd.Next().Ok());
    QCOMPARE(At(cd), (TTmsf{2, 0, 0, 0}));
    QVERIFY(cd.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(At(cd).Seconds >= 1, 5000);
    QCOMPARE(At(cd).Track, 2);
    QCOMPARE(QString::fromStdString(tavro::CdStatusText(cd.Position().Value, cd.Tracks().Value)),
             QStringLiteral("Track 2 of 3, Track Time 0:1"));
  }

  void previous_goesToTheTrackStartOrTheTrackBefore() {
    TCdBackend cd(QFile::encodeName(cue_).toStdString());
    QVERIFY(cd.Open(CdRequest()).Ok());
    QVERIFY(cd.Next().Ok());
    QVERIFY(cd.Next().Ok());
    QCOMPARE(At(cd).Track, 3);
    QVERIFY(cd.Next().Ok());  // on the last track: stays
    QCOMPARE(At(cd).Track, 3);
    QVERIFY(cd.Previous().Ok());  // at the start of track 3: track 2
    QCOMPARE(At(cd), (TTmsf{2, 0, 0, 0}));
    QVERIFY(cd.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(At(cd).Seconds >= 1, 5000);
    QVERIFY(cd.Previous().Ok());  // later in track 2: its start, still playing
    QCOMPARE(At(cd).Track, 2);
    QVERIFY(At(cd).Seconds == 0);
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpPlaying});
  }

  void play_goesOnToTheNextTrack() {
    TCdBackend cd(QFile::encodeName(cue_).toStdString());
    QVERIFY(cd.Open(CdRequest()).Ok());
    QVERIFY(cd.Next().Ok());
    QVERIFY(cd.Next().Ok());
    QVERIFY(cd.Previous().Ok());  // track 2 (4 s), then track 3 (2 s)
    QVERIFY(cd.Play().Ok());
    QTRY_COMPARE_WITH_TIMEOUT(At(cd).Track, 3, 8000);
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpPlaying});
  }

  void eject_takesTheDiscOut() {
    TCdBackend cd(QFile::encodeName(cue_).toStdString());
    QVERIFY(cd.Open(CdRequest()).Ok());
    QVERIFY(cd.Play().Ok());
    QVERIFY(cd.Eject().Ok());
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpOpen});
    QCOMPARE(cd.Position().Value, kNoDiscPosition);
    QVERIFY(tavro::CdPositionMeansNoDisc(cd.Position().Value));
    QCOMPARE(cd.Tracks().Code, std::uint32_t{meNoDisc});
    const TMediaStatus s = cd.Play();
    QCOMPARE(s.Code, std::uint32_t{meNoDisc});
    QVERIFY2(QString::fromStdString(s.Text).contains("There is no disc in the CD drive"), s.Text.c_str());
  }

  void open_defaultDriveOnAMachineWithoutOne_failsWithNoDrive() {
    char* drive = cdio_get_default_device(nullptr);
    if (drive != nullptr) {
      const QString name = QString::fromLocal8Bit(drive);
      std::free(drive);
      QSKIP(qPrintable("this machine has a CD drive (" + name + "): nothing to check"));
    }
    TCdBackend cd;
    const TMediaStatus s = cd.Open(CdRequest());
    QCOMPARE(s.Code, std::uint32_t{meNoDrive});
    QCOMPARE(QString::fromStdString(s.Text), QStringLiteral("There is no CD drive"));
  }
};

QTEST_GUILESS_MAIN(MediaCdBackendTest)
#include "MediaCdBackendTest.moc"
