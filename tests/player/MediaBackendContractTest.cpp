// The contract every media back end keeps, one table of cases run against
// the real back ends (MIDI on FluidSynth; GStreamer's playbin on an AVI and
// on a WAV; the CD back end on a BIN/CUE disc image made with sox), playing
// into the suite's PulseAudio server, and against the scripted back end the
// bar and page tests use: failed opens, playing to the end with the mode
// listener told, pause holding the position, Close twice, and commands after
// Close (through the bar, which is what sends them). What only one back end
// does stays in its own file (Media*BackendTest.cpp).
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "player/MediaPlayer.h"
#include "player/Tmsf.h"
#include "player/backends/CdBackend.h"
#include "player/backends/MidiBackend.h"
#include "player/backends/PlaybinBackend.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaScriptedBackend.h"

using namespace media_test;

namespace {

// One back end under test, with what it must answer on its piece.
struct Subject {
  std::function<std::unique_ptr<IMediaBackend>()> make;  // not yet opened
  TMediaOpenRequest request;                             // opens the piece
  std::uint32_t endPosition = 0;  // Position once playing has ended (device's time format)
  // A position as milliseconds from the start of the piece (grows while playing).
  std::function<std::int64_t(std::uint32_t)> elapsedMs = [](std::uint32_t p) { return std::int64_t{p}; };
  std::int64_t restartBelowMs = 0;  // Play at the end starts again before this
  int endWithinMs = 10000;          // playing from the start ends within this
};

// The text of the std::runtime_error fn raises, or "(nothing raised)".
template <typename F>
QString Raised(F&& fn) {
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return QString::fromStdString(e.what());
  }
  return QStringLiteral("(nothing raised)");
}

// Makes the subject's back end for every open the bar asks for.
class SubjectFactory : public IMediaBackendFactory {
 public:
  explicit SubjectFactory(std::function<std::unique_ptr<IMediaBackend>()> make) : make_(std::move(make)) {}
  std::unique_ptr<IMediaBackend> Create(const TMediaOpenRequest&, TMediaStatus*) override { return make_(); }

 private:
  std::function<std::unique_ptr<IMediaBackend>()> make_;
};

TMediaOpenRequest FileRequest(const QString& path) { return {QFile::encodeName(path).toStdString(), dtAutoSelect, false}; }
TMediaOpenRequest CdRequest() { return {{}, dtCDAudio, true}; }

// The disc image's tracks, in seconds.
const std::vector<int> kDiscTracks{3, 4, 2};

}  // namespace

class MediaBackendContractTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString song_, truncated_, junkMid_, avi_, wav_, junkAvi_, cue_;

  Subject Get(const QString& name) const {
    Subject s;
    if (name == "MIDI") {
      s.make = [] { return std::make_unique<TMidiBackend>(); };
      s.request = FileRequest(song_);
      s.endPosition = kSongLengthMs;
      s.restartBelowMs = kSongLengthMs / 2;
    } else if (name == "playbin AVI" || name == "playbin WAV") {
      const bool avi = name == "playbin AVI";
      s.make = [] { return std::make_unique<TPlaybinBackend>(); };
      s.request = FileRequest(avi ? avi_ : wav_);
      s.endPosition = avi ? 2000 : 1000;
      s.restartBelowMs = s.endPosition;
    } else if (name == "CD") {
      const std::string image = QFile::encodeName(cue_).toStdString();
      s.make = [image] { return std::make_unique<TCdBackend>(image); };
      s.request = CdRequest();
      s.endPosition = PackTmsf({3, 0, 2, 0});
      // TMSF counts within the track: add the tracks before it.
      s.elapsedMs = [](std::uint32_t p) {
        const TTmsf t = UnpackTmsf(p);
        std::int64_t ms = 0;
        for (int i = 1; i < t.Track && i <= static_cast<int>(kDiscTracks.size()); ++i) ms += kDiscTracks[i - 1] * 1000;
        return ms + (t.Minutes * 60 + t.Seconds) * 1000 + t.Frames * 1000 / 75;
      };
      s.restartBelowMs = kDiscTracks[0] * 1000;  // on the first track
      s.endWithinMs = 15000;
    } else {  // scripted, playing with the clock
      s.make = [] {
        auto script = std::make_shared<MediaScript>();
        script->runs = true;
        script->length = 1500;
        return std::make_unique<ScriptedMediaBackend>(script);
      };
      s.request = FileRequest(song_);
      s.endPosition = 1500;
      s.restartBelowMs = 750;
    }
    return s;
  }

  static void AddSubjects() {
    QTest::addColumn<QString>("subject");
    for (const char* name : {"MIDI", "playbin AVI", "playbin WAV", "CD", "scripted"}) QTest::newRow(name) << name;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath("song.mid");
    truncated_ = dir_.filePath("truncated.mid");
    junkMid_ = dir_.filePath("junk.mid");
    avi_ = dir_.filePath("clip.avi");
    wav_ = dir_.filePath("tone.wav");
    junkAvi_ = dir_.filePath("junk.avi");
    QVERIFY(WriteFile(song_, TempoChangeSong()));
    const Bytes song = TempoChangeSong();
    QVERIFY(WriteFile(truncated_, Bytes(song.begin(), song.begin() + 60)));
    QVERIFY(WriteFile(junkMid_, RandomBytes(4096, 7)));
    QVERIFY(WriteFile(junkAvi_, RandomBytes(65536, 11)));
    QString error = MakeAvi(avi_, 50);  // 2 s at 25 frames a second
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = MakeWav(wav_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = MakeDiscImage(dir_.path(), kDiscTracks, &cue_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  // A failed open says why (naming the file or drive, with no full stop:
  // the error box adds one) and holds nothing open: Close after it is safe,
  // twice, and the bar raises the same text and stays closed.
  void open_fails_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");  // the file; the drive for a CD
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QStringList>("textParts");
    const QString missingMid = dir_.filePath("nothere.mid");
    const QString missingAvi = dir_.filePath("nothere.avi");
    const QString notADisc = QFINDTESTDATA("MediaBackendContractTest.cpp");
    QTest::newRow("MIDI: missing") << "MIDI" << missingMid << std::uint32_t{meFileUnreadable}
                                   << QStringList{"cannot be read: No such file or directory", missingMid};
    QTest::newRow("MIDI: folder") << "MIDI" << dir_.path() << std::uint32_t{meFileUnreadable}
                                  << QStringList{"Is a directory", dir_.path()};
    QTest::newRow("MIDI: random bytes") << "MIDI" << junkMid_ << std::uint32_t{meUnsupportedFile}
                                        << QStringList{"not a MIDI file", junkMid_};
    QTest::newRow("MIDI: truncated") << "MIDI" << truncated_ << std::uint32_t{meUnsupportedFile}
                                     << QStringList{"cut short", truncated_};
    QTest::newRow("MIDI: no name") << "MIDI" << QString() << std::uint32_t{meNoName}
                                   << QStringList{"No file was named to open"};
    QTest::newRow("playbin: missing") << "playbin" << missingAvi << std::uint32_t{meFileUnreadable}
                                      << QStringList{"cannot be read: No such file or directory", missingAvi};
    QTest::newRow("playbin: folder") << "playbin" << dir_.path() << std::uint32_t{meFileUnreadable}
                                     << QStringList{"Is a directory", dir_.path()};
    QTest::newRow("playbin: random bytes") << "playbin" << junkAvi_ << std::uint32_t{meUnsupportedFile}
                                           << QStringList{"No media device plays the file", junkAvi_};
    QTest::newRow("playbin: no name") << "playbin" << QString() << std::uint32_t{meNoName}
                                      << QStringList{"No file was named to open"};
    QTest::newRow("CD: no drive") << "CD" << "/dev/tavro-no-such-cd-drive" << std::uint32_t{meNoDrive}
                                  << QStringList{"There is no CD drive", "/dev/tavro-no-such-cd-drive"};
    QTest::newRow("CD: not a disc") << "CD" << notADisc << std::uint32_t{meNoDrive}
                                    << QStringList{"is not a CD drive or disc image", notADisc};
    QTest::newRow("scripted: no disc") << "scripted" << "/dev/sr0" << std::uint32_t{meNoDisc}
                                       << QStringList{"There is no disc in the CD drive /dev/sr0"};
  }
  void open_fails() {
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(std::uint32_t, code);
    QFETCH(QStringList, textParts);
    std::function<std::unique_ptr<IMediaBackend>()> make;
    TMediaOpenRequest request = FileRequest(target);
    if (kind == "MIDI") {
      make = [] { return std::make_unique<TMidiBackend>(); };
    } else if (kind == "playbin") {
      make = [] { return std::make_unique<TPlaybinBackend>(); };
    } else if (kind == "CD") {
      const std::string device = QFile::encodeName(target).toStdString();
      make = [device] { return std::make_unique<TCdBackend>(device); };
      request = CdRequest();
    } else {
      make = [target] {
        auto script = std::make_shared<MediaScript>();
        script->openStatus = TMediaStatus::Fail(meNoDisc, "There is no disc in the CD drive " + target.toStdString());
        return std::make_unique<ScriptedMediaBackend>(script);
      };
    }

    std::unique_ptr<IMediaBackend> backend = make();
    const TMediaStatus s = backend->Open(request);
    QCOMPARE(s.Code, code);
    const QString text = QString::fromStdString(s.Text);
    for (const QString& part : textParts) QVERIFY2(text.contains(part), s.Text.c_str());
    QVERIFY2(!text.endsWith('.'), s.Text.c_str());
    backend->Close();
    backend->Close();
    backend.reset();

    SubjectFactory factory(make);
    TMediaPlayer bar(&factory);
    bar.SetFileName(target);
    bar.SetDeviceType(request.DeviceType);
    QCOMPARE(Raised([&] { bar.Open(); }), text);
    QVERIFY(!bar.IsOpen());
    QCOMPARE(bar.Error(), code);
  }

  // Playing moves the position to the end; there the device stops by itself
  // and tells the listener once; Play at the end starts again from the start.
  void play_runsToTheEnd_andTellsTheListener_data() { AddSubjects(); }
  void play_runsToTheEnd_andTellsTheListener() {
    QFETCH(QString, subject);
    const Subject s = Get(subject);
    std::unique_ptr<IMediaBackend> media = s.make();
    const TMediaStatus opened = media->Open(s.request);
    QVERIFY2(opened.Ok(), opened.Text.c_str());
    QCOMPARE(media->Mode().Value, std::uint32_t{mpStopped});
    QCOMPARE(s.elapsedMs(media->Position().Value), 0);
    std::vector<TMPModes> told;
    media->SetModeListener([&](TMPModes m) { told.push_back(m); });
    QVERIFY(media->Play().Ok());
    QCOMPARE(media->Mode().Value, std::uint32_t{mpPlaying});
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > 0, 5000);
    const std::int64_t early = s.elapsedMs(media->Position().Value);
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > early, 5000);
    QVERIFY(s.elapsedMs(media->Position().Value) <= s.elapsedMs(s.endPosition));
    QVERIFY(told.empty());
    QTRY_COMPARE_WITH_TIMEOUT(media->Mode().Value, std::uint32_t{mpStopped}, s.endWithinMs);
    QCOMPARE(media->Position().Value, s.endPosition);
    QCOMPARE(told, std::vector<TMPModes>{mpStopped});

    QVERIFY(media->Play().Ok());
    QVERIFY(s.elapsedMs(media->Position().Value) < s.restartBelowMs);
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > 0 &&
                                 s.elapsedMs(media->Position().Value) < s.restartBelowMs,
                             5000);
    QVERIFY(media->Stop().Ok());
    QCOMPARE(media->Mode().Value, std::uint32_t{mpStopped});
    QCOMPARE(told, std::vector<TMPModes>{mpStopped});
  }

  // Pause holds the position; Play resumes from it.
  void pause_holdsThePosition_andPlayResumes_data() { AddSubjects(); }
  void pause_holdsThePosition_andPlayResumes() {
    QFETCH(QString, subject);
    const Subject s = Get(subject);
    std::unique_ptr<IMediaBackend> media = s.make();
    QVERIFY(media->Open(s.request).Ok());
    QVERIFY(media->Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > 200, 5000);
    QVERIFY(media->Pause().Ok());
    QCOMPARE(media->Mode().Value, std::uint32_t{mpPaused});
    const std::uint32_t held = media->Position().Value;
    QTest::qWait(400);
    QCOMPARE(media->Position().Value, held);
    QCOMPARE(media->Mode().Value, std::uint32_t{mpPaused});
    QVERIFY(media->Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > s.elapsedMs(held), 5000);
    QVERIFY(media->Stop().Ok());
    QCOMPARE(media->Mode().Value, std::uint32_t{mpStopped});
  }

  // Close may come twice: on a back end never opened, and on one closed
  // while playing, which then tells its listener nothing more.
  void close_twice_isSafe_andSilencesTheListener_data() { AddSubjects(); }
  void close_twice_isSafe_andSilencesTheListener() {
    QFETCH(QString, subject);
    const Subject s = Get(subject);
    std::unique_ptr<IMediaBackend> unopened = s.make();
    unopened->Close();
    unopened->Close();
    unopened.reset();

    std::unique_ptr<IMediaBackend> media = s.make();
    QVERIFY(media->Open(s.request).Ok());
    int told = 0;
    media->SetModeListener([&](TMPModes) { ++told; });
    QVERIFY(media->Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(media->Position().Value) > 0, 5000);
    media->Close();
    media->Close();
    QTest::qWait(300);
    QCOMPARE(told, 0);
  }

  // The bar drops its back end on Close; a second Close does nothing, and
  // every command after it raises "No MCI device open" without reaching a
  // device, while Position and Mode answer without raising.
  void commandsAfterClose_raiseNotOpen_data() { AddSubjects(); }
  void commandsAfterClose_raiseNotOpen() {
    QFETCH(QString, subject);
    const Subject s = Get(subject);
    SubjectFactory factory(s.make);
    TMediaPlayer bar(&factory);
    bar.SetFileName(QFile::decodeName(QByteArray::fromStdString(s.request.FileName)));
    bar.SetDeviceType(s.request.DeviceType);
    bar.SetShareable(s.request.Shareable);
    bar.Open();
    QVERIFY(bar.IsOpen());
    QSignalSpy modeChanges(&bar, &TMediaPlayer::ModeChanged);
    bar.Play();
    QTRY_VERIFY_WITH_TIMEOUT(s.elapsedMs(bar.Position()) > 0, 5000);
    bar.Close();
    bar.Close();
    QVERIFY(!bar.IsOpen());
    QCOMPARE(bar.EnabledButtons(), TButtonSet{});  // AutoEnable: nothing open, nothing to press

    const std::vector<std::pair<const char*, std::function<void()>>> commands{
        {"Play", [&] { bar.Play(); }},          {"Pause", [&] { bar.Pause(); }},
        {"Stop", [&] { bar.Stop(); }},          {"Next", [&] { bar.Next(); }},
        {"Previous", [&] { bar.Previous(); }},  {"Step", [&] { bar.Step(); }},
        {"Back", [&] { bar.Back(); }},          {"StartRecording", [&] { bar.StartRecording(); }},
        {"Eject", [&] { bar.Eject(); }},        {"Length", [&] { bar.Length(); }},
        {"Tracks", [&] { bar.Tracks(); }}};
    for (const auto& [name, command] : commands) {
      QVERIFY2(Raised(command) == QStringLiteral("No MCI device open"), name);
      QCOMPARE(bar.Error(), std::uint32_t{meNotOpen});
    }
    QCOMPARE(bar.Position(), 0u);
    QCOMPARE(bar.Error(), std::uint32_t{meNotOpen});
    QCOMPARE(bar.Mode(), mpNotReady);
    QTest::qWait(300);
    QCOMPARE(modeChanges.count(), 0);
  }
};

QTEST_MAIN(MediaBackendContractTest)
#include "MediaBackendContractTest.moc"
