// The built-in pictures for a device pixel ratio (app/Pictures.h): the
// picture itself at 1, its @2x version at 2, resampled from that version to
// the ratio elsewhere; always drawn at the picture's logical size.
#include <QTest>

#include "app/Pictures.h"

// Each row gives a picture path, a device pixel ratio, the logical size expected from
// deviceIndependentSize, and the pixel size expected from size.
class PicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureFor_hasTheRatiosPixels_atTheLogicalSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("splash at 1") << QString(kSplashPicture) << 1.0 << QSize(320, 202) << QSize(320, 202);
    QTest::newRow("splash at 2") << QString(kSplashPicture) << 2.0 << QSize(320, 202) << QSize(640, 404);
    // 320 x 1.5 = 480 and 202 x 1.5 = 303, resampled from the @2x version.
    QTest::newRow("splash at 1.5 (256 colours resampled)")
        << QString(kSplashPicture) << 1.5 << QSize(320, 202) << QSize(480, 303);
    QTest::newRow("emblem at 1") << QString(kEmblemPicture) << 1.0 << QSize(70, 70) << QSize(70, 70);
    QTest::newRow("emblem at 2") << QString(kEmblemPicture) << 2.0 << QSize(70, 70) << QSize(140, 140);
    // 70 x 1.25 = 87.5, which is expected to come out as 88 pixels.
    QTest::newRow("emblem at 1.25") << QString(kEmblemPicture) << 1.25 << QSize(70, 70) << QSize(88, 88);
    QTest::newRow("emblem at 3") << QString(kEmblemPicture) << 3.0 << QSize(70, 70) << QSize(210, 210);
    // A ratio below 1 still yields the full 70 x 70 pixels, not 35 x 35.
    QTest::newRow("emblem below 1") << QString(kEmblemPicture) << 0.5 << QSize(70, 70) << QSize(70, 70);
  }
  void pictureFor_hasTheRatiosPixels_atTheLogicalSize() {
    QFETCH(QString, path);
    QFETCH(qreal, dpr);
    QFETCH(QSize, logical);
    QFETCH(QSize, pixels);
    const QPixmap picture = PictureFor(path.toLatin1().constData(), dpr);
    QCOMPARE(picture.size(), pixels);
    // deviceIndependentSize divides the pixel size by the pixmap's ratio, so 480 x 303 at 1.5 must
    // read back as 320 x 202.
    QCOMPARE(picture.deviceIndependentSize().toSize(), logical);
  }

  void pictureFor_atRatio1_isThePictureItself_andAt2_itsDoubleVersion() {
    for (const char* path : {kSplashPicture, kEmblemPicture}) {
      const QString name = QString::fromLatin1(path);
      // Comparing as QImage checks every pixel, not just the sizes.
      QCOMPARE(PictureFor(path, 1.0).toImage(), QPixmap(name).toImage());
      QString doubled = name;
      doubled.replace(".png", "@2x.png");
      QCOMPARE(PictureFor(path, 2.0).toImage(), QPixmap(doubled).toImage());
    }
  }
};

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
