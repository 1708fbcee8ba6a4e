// The audio CD back end on a real BIN/CUE disc image of three tracks that
// the test makes with sox: libcdio's table of contents, playing through
// cdiocddasrc into the suite's PulseAudio server, TMSF positions, track
// changes, Eject, and a machine without a drive; and the devices that open
// but cannot play, told apart as libcdio tells them: a drive with no disc,
// and a disc that cannot be played (its mode query fails). Failed opens,
// playing to the disc's end and pause are in the contract of every back end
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

  // First, while GStreamer's CD plugin (which gives libcdio a log handler of
  // its own) is not loaded yet: a sheet whose BIN is a folder makes
  // libcdio's read fail with an error, on which its default handler would
  // end the process. The disc cannot be read: it opens, and the mode query
  // says so.
  void open_imageWhoseBinIsAFolder_opens_andTheModeQueryFails() {
    const QString sheet = dir_.filePath("bin-is-a-folder/disc.cue");
    QVERIFY(QDir().mkpath(dir_.filePath("bin-is-a-folder/disc.bin")));
    QVERIFY(WriteFile(sheet, "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"));
    TCdBackend cd(QFile::encodeName(sheet).toStdString());
    const TMediaStatus s = cd.Open(CdRequest());
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(cd.Mode().Code, std::uint32_t{meDevice});
    QCOMPARE(cd.Play().Code, std::uint32_t{meDevice});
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

  // A drive without a disc opens; its position says there is no disc (the
  // status line's "No CD in drive") and the commands say so.
  void open_driveWithoutDisc_opens_andThePositionSaysNoDisc() {
    QString cue;
    const QString error = MakeOddDisc(dir_.path(), "no disc", &cue);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TCdBackend cd(QFile::encodeName(cue).toStdString());
    const TMediaStatus s = cd.Open(CdRequest());
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(cd.Mode().Code, std::uint32_t{meNone});
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpOpen});
    QCOMPARE(cd.Position().Value, kNoDiscPosition);
    QVERIFY(tavro::CdPositionMeansNoDisc(cd.Position().Value));
    QCOMPARE(cd.Tracks().Code, std::uint32_t{meNoDisc});
    QCOMPARE(cd.Length().Value, 0u);
    for (const TMediaStatus& command : {cd.Play(), cd.Next(), cd.Stop()}) {
      QCOMPARE(command.Code, std::uint32_t{meNoDisc});
      QVERIFY2(QString::fromStdString(command.Text).contains("There is no disc in the CD drive"), command.Text.c_str());
    }
    QVERIFY(cd.Eject().Ok());
  }

  // A disc whose table of contents reads but which cannot be played opens,
  // and the mode query reports the failure ("Cannot Open - No CD?" on the
  // page); the commands give the reason.
  void open_discThatCannotBePlayed_opens_andTheModeQueryFails_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("audio cannot be read") << "unreadable" << "cannot be read";
    QTest::newRow("no audio track") << "data only" << "has no audio tracks";
  }
  void open_discThatCannotBePlayed_opens_andTheModeQueryFails() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString cue;
    const QString error = MakeOddDisc(dir_.path(), kind, &cue);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TCdBackend cd(QFile::encodeName(cue).toStdString());
    const TMediaStatus s = cd.Open(CdRequest());
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(cd.Mode().Code, std::uint32_t{meDevice});
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpNotReady});
    QCOMPARE(cd.Tracks().Value, 1u);
    QVERIFY(tavro::CdPositionMeansNoDisc(cd.Position().Value));
    const TMediaStatus play = cd.Play();
    QCOMPARE(play.Code, std::uint32_t{meDevice});
    QVERIFY2(QString::fromStdString(play.Text).contains(reason), play.Text.c_str());
    QVERIFY(cd.Eject().Ok());
    QCOMPARE(cd.Mode().Code, std::uint32_t{meNone});
    QCOMPARE(cd.Mode().Value, std::uint32_t{mpOpen});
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
