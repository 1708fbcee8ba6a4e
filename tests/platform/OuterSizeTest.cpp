// The designed outer size of a top-level window on the offscreen platform,
// which frames its windows with 2 pixels on every side once they are shown:
// the client loses the frame once, and a size given later stays.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/OuterSize.h"

class OuterSizeTest : public QObject {
  Q_OBJECT

 private slots:
  void keep_givesTheOuterSizeOnceTheFrameIsKnown_andOnlyOnce() {
    QWidget window;
    window.move(40, 351);
    window.resize(703, 178);
    TOuterSize* keeper = TOuterSize::Keep(&window, QSize(703, 178));
    QVERIFY(!keeper->Applied());
    QCOMPARE(window.frameGeometry().size(), QSize(703, 178));  // no frame before it is shown
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
    QVERIFY(keeper->Applied());
    QCOMPARE(window.frameGeometry().size(), QSize(703, 178));
    QCOMPARE(window.size(), QSize(699, 174));

    window.resize(500, 300);  // the user's size stays
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
    QCOMPARE(window.size(), QSize(500, 300));
  }

  void keep_leavesAHiddenWindowAlone() {
    QWidget window;
    window.resize(403, 244);
    TOuterSize* keeper = TOuterSize::Keep(&window, QSize(403, 244));
    window.move(339, 105);
    window.resize(400, 240);
    QVERIFY(!keeper->Applied());
    QCOMPARE(window.size(), QSize(400, 240));
  }
};

QTEST_MAIN(OuterSizeTest)
#include "OuterSizeTest.moc"
