// The application's default error box: the text with a full stop, the
// caption "Tavro for Windows", the stop symbol and one "OK" button; an
// exception that escapes an event handler is shown there and the program
// goes on with the next event.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "tests/app/AppTestMain.h"

namespace {

// Throws from its event handler for every user event.
class Thrower : public QObject {
 public:
  // Counts user events the handler reached, including those that threw.
  int handled = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    throw std::runtime_error("Malformed number in Notes.dat");
  }
};

// Closes every message box that appears, noting its caption and text.
class BoxCloser : public QObject {
 public:
  // Polls every 10 ms for the active modal widget, because the box is modal and only a timer
  // firing while it is up can close it.
  BoxCloser() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      captions << box->windowTitle();
      texts << box->text();
      icons << box->icon();
      // Clicking OK ends the box, so delivery returns and the test goes on.
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  QStringList captions, texts;
  QList<QMessageBox::Icon> icons;

 private:
  QTimer timer_;
};

}  // namespace

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void errorBoxText_addsAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Cannot create file /tmp/x/notes.txt" << "Cannot create file /tmp/x/notes.txt.";
    QTest::newRow("ends in a digit") << "Error 1" << "Error 1.";
    QTest::newRow("already a full stop") << "Device busy." << "Device busy.";
    QTest::newRow("closing bracket") << "Cannot create file notes (2)" << "Cannot create file notes (2).";
    QTest::newRow("quote") << "Cannot open \"a.mid\"" << "Cannot open \"a.mid\".";
    // Only a trailing full stop is left as it is; other punctuation, a blank and a closing bracket
    // still get one, and an empty message stays empty.
    QTest::newRow("exclamation") << "Stop!" << "Stop!.";
    QTest::newRow("blank") << "No disc " << "No disc .";
    QTest::newRow("empty") << "" << "";
  }
  void errorBoxText_addsAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
  }

  // The box is built without being shown, so its caption, icon and buttons can be read directly.
  void makeErrorBox_hasCaptionStopSymbolAndOneOk() {
    auto box = MakeErrorBox("Cannot open the device.", "Tavro for Windows");
    QCOMPARE(box->windowTitle(), QString("Tavro for Windows"));
    QCOMPARE(box->text(), QString("Cannot open the device."));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().constFirst()->text(), QString("OK"));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
  }

  void exceptionInHandler_isShown_andTheNextEventIsHandled() {
    // The title set by TAVRO_APP_TEST_MAIN is the caption the box must carry.
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    QCOMPARE(app->Title(), QString("Tavro for Windows"));
    Thrower thrower;
    BoxCloser closer;
    QEvent first(QEvent::User);
    // The escaped exception leaves the event reported as not handled.
    QVERIFY(!QCoreApplication::sendEvent(&thrower, &first));
    QEvent second(QEvent::User);
    // A second delivery to the same object shows the first throw left nothing stuck.
    QCoreApplication::sendEvent(&thrower, &second);
    QCOMPARE(thrower.handled, 2);
    QCOMPARE(closer.texts, (QStringList{"Malformed number in Notes.dat.", "Malformed number in Notes.dat."}));
    QCOMPARE(closer.captions, (QStringList{"Tavro for Windows", "Tavro for Windows"}));
    QCOMPARE(closer.icons, (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Critical}));
  }

  void exceptionInPostedEvent_keepsTheLoopRunning() {
    Thrower thrower;
    BoxCloser closer;
    bool after = false;
    // Posted, so the throw happens inside exec, the case where an escaping exception could end the
    // loop.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(200, [&] {
      after = true;
      QCoreApplication::exit(0);
    });
    // If the 200 ms timer never ends the loop, this one makes exec return 99, so the compare fails
    // rather than hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(after);
    QCOMPARE(thrower.handled, 1);
    QCOMPARE(closer.texts, QStringList{"Malformed number in Notes.dat."});
  }

  void errorSink_receivesTheText_insteadOfTheBox() {
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    QStringList sunk;
    // With a sink installed no box is shown, so no BoxCloser is needed here.
    app->SetErrorSinkForTesting([&](const QString& text) { sunk << text; });
    Thrower thrower;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &e);
    // Removed before the compares, which return on failure and would leave the sink holding a
    // reference to the dead local list.
    app->SetErrorSinkForTesting(nullptr);
    QCOMPARE(sunk, QStringList{"Malformed number in Notes.dat."});
  }
};

TAVRO_APP_TEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
