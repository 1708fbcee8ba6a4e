// The Chord Finder window on its real capture and the suite's PulseAudio
// server: a strummed C major and then an A minor (synth/ plucked strings),
// played into the server, are named with the chord list's fingering and
// listed in the history with their times; the history saves as one line per
// chord through the all-or-nothing save, a failed save is told, and Clear
// empties it.
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "base/CaptureFormat.h"
#include "chords/ChordFinder.h"
#include "chords/ChordLibrary.h"
#include "chords/FretView.h"
#include "platform/PulsePreciseCapture.h"
#include "platform/SharedCapture.h"
#include "synth/PluckedString.h"
#include "tests/support/PulseTools.h"
#include "tests/support/WavWriter.h"
#include "tests/support/Recorders.h"

namespace {

constexpr int kRate = tavro::kCaptureRate;  // the plucked strings' rate
constexpr double kStrumSeconds = 3.0;       // each chord rings this long before the next

// A down strum of notes (MIDI, low to high, 25 ms apart) added to out at
// start seconds, ringing to the end of out.
void Strum(std::vector<float>& out, const std::vector<int>& notes, double start, std::uint32_t seed) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    tavro::TPluckSettings s;
    s.Note = notes[i];
    s.Model = i % 2 == 0 ? tavro::TStringModel::Additive : tavro::TStringModel::KarplusStrong;
    s.DecaySeconds = 1.5 + 0.8 * static_cast<double>(i);
    s.Seed = seed + static_cast<std::uint32_t>(i);
    const auto from = static_cast<std::size_t>((start + 0.025 * static_cast<double>(i)) * kRate);
    const std::vector<double> wave = tavro::PluckedString(s, 0.0, out.size() - from);
    for (std::size_t k = 0; k < wave.size(); ++k) out[from + k] += static_cast<float>(0.12 * wave[k]);
  }
}

constexpr tavro::TPitchClasses Set(std::initializer_list<int> pcs) {
  tavro::TPitchClasses s = 0;
  for (int p : pcs) s = static_cast<tavro::TPitchClasses>(s | (1u << p));
  return s;
}
constexpr tavro::TPitchClasses kCMajor = Set({0, 4, 7});
constexpr tavro::TPitchClasses kAMinor = Set({9, 0, 4});

}  // namespace

class ChordFinderWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QTemporaryDir config_;
  QString previous_ = QDir::currentPath();
  QString strums_;
  tavro::TChordLibrary library_;

  // The notes of the chord list's chord called name (0 for no such chord).
  tavro::TPitchClasses NotesOf(const QString& name) const {
    for (const tavro::TChordTemplate& t : library_.Chords)
      if (QString::fromStdString(t.Name) == name) return static_cast<tavro::TPitchClasses>(t.Required | t.Optional);
    return 0;
  }
  const tavro::TChordTemplate* Named(const QString& name) const {
    for (const tavro::TChordTemplate& t : library_.Chords)
      if (QString::fromStdString(t.Name) == name) return &t;
    return nullptr;
  }
  // The history's rows as (seconds, name).
  static QList<std::pair<double, QString>> Rows(const TChordFinder& window) {
    QList<std::pair<double, QString>> rows;
    for (int i = 0; i < window.History()->count(); ++i) {
      const QStringList parts = window.History()->item(i)->text().split(' ', Qt::SkipEmptyParts);
      rows.append({parts.value(0).toDouble(), parts.value(1)});
    }
    return rows;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY(dir_.isValid() && config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // The window reads the chord list from the working directory.
    QVERIFY(QDir::setCurrent(dir_.path()));
    for (const char* name : {"Chordlst.dat", "Chord.dat"})
      QVERIFY(QFile::copy(tavro_test::SourceDir() + "/data/" + name, name));
    library_ = tavro::ReadChordLibrary("Chordlst.dat", "Chord.dat");
    QCOMPARE(QString::fromStdString(library_.Error), QString());
    // Silence, then C major (x 3 2 0 1 0) and A minor (x 0 2 2 1 0), twice,
    // so a capture that opens late still hears a whole pair.
    std::vector<float> all(static_cast<std::size_t>((1.0 + 4 * kStrumSeconds) * kRate), 0.0f);
    for (int pair = 0; pair < 2; ++pair) {
      const double at = 1.0 + 2 * kStrumSeconds * pair;
      std::vector<float> c(static_cast<std::size_t>(kStrumSeconds * kRate), 0.0f);
      std::vector<float> am(c.size(), 0.0f);
      Strum(c, {48, 52, 55, 60, 64}, 0.0, 10 + pair);
      Strum(am, {45, 52, 57, 60, 64}, 0.0, 20 + pair);
      std::copy(c.begin(), c.end(), all.begin() + static_cast<std::ptrdiff_t>(at * kRate));
      std::copy(am.begin(), am.end(), all.begin() + static_cast<std::ptrdiff_t>((at + kStrumSeconds) * kRate));
    }
    strums_ = dir_.path() + "/strums.wav";
    QVERIFY(tavro_test::WriteWav(strums_, all, kRate));
  }
  void cleanupTestCase() { QDir::setCurrent(previous_); }

  void playedChords_areNamedWithTheirFingering_listed_andSaved() {
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    ScriptedFileDialogs dialogs;
    TChordFinder window(&capture, nullptr, &dialogs);
    QCOMPARE(window.objectName(), QString("ChordFinder"));
    QCOMPARE(window.windowTitle(), QString("Chord Finder"));
    QVERIFY(window.NameLabel()->font().bold());
    QVERIFY(QFontInfo(window.NameLabel()->font()).pixelSize() >= 2.9 * QFontInfo(window.font()).pixelSize());
    window.show();
    QVERIFY2(QTest::qWaitFor([&] { return window.Capturing(); }, 10000),
             qPrintable("no capture: " + window.StatusLabel()->text()));
    tavro_test::Player player;
    QVERIFY2(player.Play(strums_), "paplay did not start");
    // A C major heard and then an A minor: the name shown is the A minor's,
    // with its fingering.
    int c = -1;
    int am = -1;
    auto pairHeard = [&] {
      const auto rows = Rows(window);
      for (int i = 0; i < rows.size(); ++i) {
        if (NotesOf(rows[i].second) == kCMajor) c = i;
        if (c >= 0 && i > c && NotesOf(rows[i].second) == kAMinor) {
          am = i;
          return NotesOf(window.NameLabel()->text()) == kAMinor;
        }
      }
      return false;
    };
    auto heard = [&] {
      QStringList names;
      for (const auto& row : Rows(window)) names << QString::number(row.first, 'f', 3) + " " + row.second;
      return "heard: " + names.join(", ") + "; shown \"" + window.NameLabel()->text() + "\"; " +
             window.StatusLabel()->text();
    };
    QVERIFY2(QTest::qWaitFor(pairHeard, 20000), qPrintable(heard()));
    player.Stop();
    const tavro::TChordTemplate* shown = Named(window.NameLabel()->text());
    QVERIFY(shown != nullptr);
    QVERIFY(window.Neck()->Fingering().has_value());
    for (std::size_t s = 0; s < 6; ++s) QCOMPARE((*window.Neck()->Fingering())[s], shown->Frets[s]);
    QVERIFY(!window.NotesLabel()->text().isEmpty());
    // The A minor began about one strum after the C major.
    const auto rows = Rows(window);
    QVERIFY2(std::abs(rows[am].first - rows[c].first - kStrumSeconds) < 0.5,
             qPrintable(QString("C at %1 s, Am at %2 s").arg(rows[c].first).arg(rows[am].first)));
    QVERIFY(rows.size() <= TChordFinder::kHistoryLength);

    // Save...: one line per chord, time with 3 decimals, a tab, the name, CR LF.
    const QString saved = dir_.path() + "/chords.txt";
    dialogs.saveAnswers.push_back(saved);
    window.SaveHistory();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.toStdString(), window.HistoryText());
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), rows.size() + 1);  // the last line end leaves an empty tail
    QVERIFY(lines.last().isEmpty());
    const QRegularExpression line(QStringLiteral("^(\\d+\\.\\d{3})\\t(.+)\\r$"));
    for (int i = 0; i < rows.size(); ++i) {
      const QRegularExpressionMatch m = line.match(QString::fromUtf8(lines[i]));
      QVERIFY2(m.hasMatch(), lines[i].constData());
      QCOMPARE(m.captured(1), QString::number(rows[i].first, 'f', 3));
      QCOMPARE(m.captured(2), rows[i].second);
    }

    // A save that cannot be made is told as the sampled notes' save tells it.
    dialogs.saveAnswers.push_back(dir_.path() + "/no such folder/chords.txt");
    try {
      window.SaveHistory();
      QFAIL("a save into a missing folder succeeded");
    } catch (const std::runtime_error& e) {
      QVERIFY2(QString(e.what()).startsWith("Cannot create file " + dir_.path() + "/no such folder/chords.txt.  "),
               e.what());
    }

    // Clear empties the history.
    QTest::mouseClick(window.ClearButton(), Qt::LeftButton);
    QCOMPARE(window.History()->count(), 0);
    QCOMPARE(window.HistoryText(), std::string());
    window.hide();
    QVERIFY(!window.Capturing());
  }
};

QTEST_MAIN(ChordFinderWindowTest)
#include "ChordFinderWindowTest.moc"
