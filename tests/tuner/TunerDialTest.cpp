// The Tuner window's dial paints where its geometry says, at device pixel
// ratios 1, 1.5 and 2 and at two sizes: the needle's colour at the x of its
// cents, green in tune and orange off pitch, the highlighted string's frame.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "tuner/NoteNames.h"
#include "tuner/TunerDial.h"
#include "tuner/TunerGeometry.h"
#include "tuner/TunerReadout.h"
#include "tuner/Tunings.h"

namespace {

// The colour at logical point (x, y) of an image painted at ratio dpr.
QColor At(const QImage& image, double x, double y, double dpr) {
  return image.pixelColor(static_cast<int>(std::lround(x * dpr)), static_cast<int>(std::lround(y * dpr)));
}

bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

class TunerDialTest : public QObject {
  Q_OBJECT

 private slots:
  void needleAndString_arePaintedWhereTheGeometrySays_data() {
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("cents");
    QTest::addColumn<bool>("inTune");
    QTest::newRow("1x in tune") << 1.0 << QSize(420, 300) << 2.0 << true;
    QTest::newRow("2x sharp") << 2.0 << QSize(420, 300) << 30.0 << false;
    QTest::newRow("1.5x flat, wide") << 1.5 << QSize(900, 260) << -40.0 << false;
  }
  void needleAndString_arePaintedWhereTheGeometrySays() {
    QFETCH(double, dpr);
    QFETCH(QSize, size);
    QFETCH(double, cents);
    QFETCH(bool, inTune);
    const std::vector<int> strings = {40, 45, 50, 55, 59, 64};  // Standard E
    TTunerDial dial;
    dial.resize(size);
    dial.SetStrings(strings);
    dial.SetInTuneCents(3.0);
    tavro::TTunerReadout r;
    r.Target = r.Heard = 55;
    r.Hz = tavro::NoteHz(55) * std::pow(2.0, cents / 1200.0);
    r.String = 3;
    r.Cents = cents;
    r.InTune = inTune;
    dial.SetReadout(r);

    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    dial.render(&image);

    const auto g = tavro::TTunerGeometry::Layout(size.width(), size.height(), strings.size());
    const QColor needle = inTune ? QColor(0, 160, 60) : QColor(220, 90, 20);
    const double y = g.Strip.Y + g.Strip.H / 2.0;
    QVERIFY2(Near(At(image, g.CentsToX(cents), y, dpr), needle), qPrintable(At(image, g.CentsToX(cents), y, dpr).name()));
    // Away from the needle and the zone, the strip is not the needle's colour.
    const double away = cents > 0 ? -25.0 : 25.0;
    QVERIFY(!Near(At(image, g.CentsToX(away), y, dpr), needle));
    // The string being tuned has a frame (3 px, centred 1 px inside the
    // cell) in the needle's colour; the others not.
    const auto& cell = g.StringCells[3];
    QVERIFY(Near(At(image, cell.X + 1.0, cell.Y + cell.H / 2.0, dpr), needle));
    QVERIFY(!Near(At(image, g.StringCells[0].X + 1.0, cell.Y + cell.H / 2.0, dpr), needle));
    QCOMPARE(dial.NoteText(), QString("G3"));
    QCOMPARE(dial.CentsText(), QString("%1%2 cents").arg(cents < 0 ? "\u2212" : "+").arg(std::abs(cents), 0, 'f', 1));
  }

  void flatTuning_namesItsStringsAndTheNoteHeardInFlats() {
    const tavro::TTuning& tuning = *tavro::FindTuning("E\u266D (half step down)");
    TTunerDial dial;
    dial.SetStrings(tuning.Strings, tuning.Spelling);
    QStringList names;
    for (std::size_t i = 0; i < tuning.Strings.size(); ++i) names << dial.StringText(i);
    QCOMPARE(names.join(' '), QString::fromUtf8("E\u266D2 A\u266D2 D\u266D3 G\u266D3 B\u266D3 E\u266D4"));
    dial.SetReadout(tavro::ReadTuner(tavro::NoteHz(44), 440.0, tuning, 3.0));
    QCOMPARE(dial.NoteText(), QString::fromUtf8("A\u266D2"));
  }
};

QTEST_MAIN(TunerDialTest)
#include "TunerDialTest.moc"
