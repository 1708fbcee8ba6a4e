// The fonts the forms are designed with (app/Fonts.h), at the device pixel
// ratio this process runs at (CTest runs it at QT_SCALE_FACTOR 1 and 2):
// "MS Sans Serif" is its own bitmap face at ratio 1 and Tahoma at any other,
// of about the same widths, so texts fit where they are designed to.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <cstdlib>

#include "app/Fonts.h"

class FontsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(RegisterFonts(), qApp->devicePixelRatio() == 1.0 ? 3 : 2); }

  void msSansSerif_isItsBitmapFaceAtRatio1_andTahomaElsewhere() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    const QString expected = qApp->devicePixelRatio() == 1.0 ? "MS Sans Serif" : "Tahoma";
    QCOMPARE(QFontInfo(font).family(), expected);
  }

  void msSansSerif_keepsItsWidths_withinAboutFivePercent() {
    // The widths of the bitmap face at 11 pixels (its 13-pixel strike) in
    // logical pixels.
    const struct {
      const char* Text;
      int Width;
    } texts[] = {{"Sampled Notes", 72},
                 {"Write to Text", 61},
                 {"Chord Reference", 81},
                 {"Written by the Tavro authors.", 138}};
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    for (const auto& t : texts) {
      const int width = metrics.horizontalAdvance(QString::fromLatin1(t.Text));
      QVERIFY2(std::abs(width - t.Width) <= t.Width / 20 + 2,
               qPrintable(QString("\"%1\" is %2 pixels wide, not about %3").arg(t.Text).arg(width).arg(t.Width)));
    }
  }
};

QTEST_MAIN(FontsTest)
#include "FontsTest.moc"
