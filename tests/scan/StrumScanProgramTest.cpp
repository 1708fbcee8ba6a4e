// tavro-scan --strum as a user runs it, on strums of synthetic stiff
// strings written as WAV files: the line format and numbering, --tuning,
// --a4, and the command line's errors.
#include <sndfile.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

#include "ScanRun.h"
#include "synth/StiffStrings.h"
#include "tests/support/PulseTools.h"
#include "tuner/Tunings.h"

using tavro_test::Lines;
using tavro_test::Scan;
using tavro_test::ScanResult;

namespace {

constexpr double kRate = 44100.0;

struct TPlayed {
  double Cents = 0.0;  // off the target
  bool Played = true;
};

// Strums of tuning at a4, one every 3 s from 0.5 s, each string as played
// lists it (lowest first); the strings' fundamentals, Hz, into truth (0 for
// a string left out).
std::vector<float> Strums(const tavro::TTuning& tuning, double a4, const std::vector<std::vector<TPlayed>>& strums,
                          std::vector<std::vector<double>>& truth) {
  std::vector<tavro::TStiffString> strings;
  for (std::size_t k = 0; k < strums.size(); ++k) {
    truth.emplace_back();
    for (std::size_t i = 0; i < tuning.Strings.size(); ++i) {
      tavro::TStiffString s;
      s.Inharmonicity = 8e-5;
      s.Hz = tavro::NoteHz(tuning.Strings[i], a4) * std::exp2(strums[k][i].Cents / 1200.0) / std::sqrt(1.0 + s.Inharmonicity);
      s.StartSeconds = 0.5 + 3.0 * static_cast<double>(k) + 0.015 * static_cast<double>(i);
      s.DecaySeconds = 2.0;
      s.Level = 0.1;
      s.PickPosition = 0.14 + 0.015 * static_cast<double>(i);
      truth.back().push_back(strums[k][i].Played ? tavro::StiffFundamentalHz(s) : 0.0);
      if (strums[k][i].Played) strings.push_back(s);
    }
  }
  return tavro::StrumStiffStrings(strings, kRate, 3.0 * static_cast<double>(strums.size()) + 0.5, 3);
}

// samples as a 16-bit stereo WAV (both channels the same).
bool WriteWav(const QString& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> stereo;
  for (const float s : samples) {
    stereo.push_back(s);
    stereo.push_back(s);
  }
  const auto frames = static_cast<sf_count_t>(samples.size());
  const bool written = sf_writef_float(file, stereo.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

double Cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

}  // namespace

class StrumScanProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("TAVRO_SCAN")), "TAVRO_SCAN does not name the built tavro-scan");
    QVERIFY(dir_.isValid());
    // Standard E at 440: every string off, each way, and at least 20 cents
    // from the lower strings' harmonics near it; then A2 25 cents flat, E4
    // 18 cents sharp and B3 (near E2's 3rd harmonic) left out.
    const std::vector<TPlayed> first = {{-20.0}, {-15.0}, {10.0}, {-12.0}, {10.0}, {12.0}};
    std::vector<TPlayed> second = first;
    second[1].Cents = -25.0;
    second[5].Cents = 18.0;
    second[4].Played = false;
    QVERIFY(WriteWav(dir_.path() + "/standard.wav", Strums(*tavro::FindTuning("Standard E"), 440.0, {first, second},
                                                          standardTruth_)));
    // Drop D at 442: the low D 25 cents flat (35 cents from D3).
    std::vector<TPlayed> drop = first;
    drop[0].Cents = -25.0;
    QVERIFY(WriteWav(dir_.path() + "/dropd442.wav", Strums(*tavro::FindTuning("Drop D"), 442.0, {drop}, dropTruth_)));
  }

  // One line per string per strum, highest string first, five
  // tab-separated fields, the unheard string's last two empty.
  void format_linesPerStringOfEachStrum() {
    const ScanResult r = Scan({"--strum", dir_.path() + "/standard.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = Lines(r.out);
    QCOMPARE(lines.size(), 12);
    const QStringList notes = {"E4", "B3", "G3", "D3", "A2", "E2"};
    const QRegularExpression heard(R"(^\d+\.\d{3}\t[1-6]\t[A-G]#?\d\t\d+\.\d{2}\t[+-]\d+\.\d$)");
    const QRegularExpression silent(R"(^\d+\.\d{3}\t[1-6]\t[A-G]#?\d\t\t$)");
    for (int k = 0; k < 2; ++k) {
      for (int n = 1; n <= 6; ++n) {
        const QString& line = lines[6 * k + n - 1];
        const QStringList f = line.split('\t');
        QCOMPARE(f.size(), 5);
        QVERIFY2(std::abs(f[0].toDouble() - (0.5 + 3.0 * k)) < 0.05, qPrintable(line));
        QCOMPARE(f[1], QString::number(n));
        QCOMPARE(f[2], notes[n - 1]);
        const double truth = standardTruth_[static_cast<std::size_t>(k)][static_cast<std::size_t>(6 - n)];
        if (truth == 0.0) {
          QVERIFY2(silent.match(line).hasMatch(), qPrintable(line));
          continue;
        }
        QVERIFY2(heard.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(std::abs(Cents(f[3].toDouble(), truth)) < 1.0, qPrintable(line));
        const double target = tavro::NoteHz(tavro::NoteFromName(f[2].toStdString()), 440.0);
        QVERIFY2(std::abs(f[4].toDouble() - Cents(truth, target)) < 1.0, qPrintable(line));
      }
    }
  }

  // --tuning names the strings' targets and --a4 moves them.
  void tuningAndA4_setTheTargets() {
    const ScanResult r = Scan({"--strum", "--tuning", "Drop D", "--a4=442", dir_.path() + "/dropd442.wav"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = Lines(r.out);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines[5].contains("\t6\tD2\t"), qPrintable(lines[5]));
    for (int n = 1; n <= 6; ++n) {
      const QStringList f = lines[n - 1].split('\t');
      const double target = tavro::NoteHz(tavro::NoteFromName(f[2].toStdString()), 442.0);
      const double truth = dropTruth_[0][static_cast<std::size_t>(6 - n)];
      QVERIFY2(std::abs(f[4].toDouble() - Cents(truth, target)) < 1.0, qPrintable(lines[n - 1]));
    }
    // The same file against 440 reads about 7.9 cents sharper everywhere.
    const ScanResult at440 = Scan({"--strum", "--tuning=Drop D", dir_.path() + "/dropd442.wav"});
    const double shift = Lines(at440.out)[0].split('\t')[4].toDouble() - lines[0].split('\t')[4].toDouble();
    QVERIFY2(std::abs(shift - 1200.0 * std::log2(442.0 / 440.0)) < 0.15, qPrintable(at440.out));
  }

  // Command-line errors exit 2 with a message and the usage.
  void errors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString file = dir_.path() + "/standard.wav";
    QTest::newRow("Chromatic") << QStringList{"--strum", "--tuning", "Chromatic", file}
                               << "tavro-scan: --tuning 'Chromatic' is not a tuning with strings; the tunings are "
                                  "\"Standard E\", \"Drop D\", ";
    QTest::newRow("unknown tuning") << QStringList{"--strum", "--tuning=Banjo", file}
                                    << "tavro-scan: --tuning 'Banjo' is not a tuning with strings;";
    QTest::newRow("--tuning without a name") << QStringList{"--strum", "--tuning"}
                                             << "tavro-scan: --tuning needs the name of a tuning\n";
    QTest::newRow("--tuning without --strum") << QStringList{"--tuning", "Drop D", file}
                                              << "tavro-scan: --tuning sets the tuning of --strum: give --strum too\n";
    QTest::newRow("--strum with --pitch") << QStringList{"--strum", "--pitch", file}
                                          << "tavro-scan: --strum and --pitch are two different reports: give one\n";
    QTest::newRow("--strum with --buffers")
        << QStringList{"--buffers", "--strum", file}
        << "tavro-scan: --strum and --buffers are two different reports: give one\n";
    QTest::newRow("--strum with --table") << QStringList{"--strum", "--table", "Notes.dat", file}
                                          << "tavro-scan: --strum uses no note table: leave --table out\n";
    QTest::newRow("--a4 out of range") << QStringList{"--strum", "--a4", "481", file}
                                       << "tavro-scan: --a4 481 is outside 400 to 480 Hz\n";
  }
  void errors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const ScanResult r = Scan(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QVERIFY2(r.err.contains("usage: tavro-scan"), qPrintable(r.err));
  }

  // A file that cannot be read says so as --pitch does.
  void unreadableFile_exitsOneAsPitchDoes() {
    const QString missing = dir_.path() + "/none.wav";
    const ScanResult r = Scan({"--strum", missing});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, Scan({"--pitch", missing}).err);
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::vector<double>> standardTruth_, dropTruth_;
};

QTEST_GUILESS_MAIN(StrumScanProgramTest)
#include "StrumScanProgramTest.moc"
