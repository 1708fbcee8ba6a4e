// The real program under a real window manager (openbox on Xvfb) at
// QT_SCALE_FACTOR 1 and 2: at 2 every window is twice its size in device
// pixels (the splash form, About, the Tuner by their client areas; the
// control form, the Audio Input window and the fretboard by their designed
// outer sizes, frame included), About shows the emblem made for the scale
// pixel for pixel, and a press at the drawn centre of a media bar button, in
// device pixels, presses that button. The splash form is
// held on the screen by the chord list "Chordlst.dat", a FIFO in a copy of
// the data folder that the program reads while the splash form shows.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/XSession.h"

using xsession::PollUntil;
using xsession::TXSession;

namespace {

// What one run of the program measured, in device pixels.
struct TMeasured {
  QSize Splash;                       // client area (checked where measured)
  QSize About, Tuner;                 // client areas
  QSize Form, Input, Board;           // outer sizes
  QMargins FormFrame, InputFrame, BoardFrame;
};

// The outer size a window of designed outer size gets at scale: Qt sizes a
// window in whole logical pixels and rounds each side of the frame, which
// openbox draws in device pixels whatever the scale, to whole logical
// pixels; so each side of an odd number of device pixels at scale 2 leaves
// the outer size one device pixel short of twice the designed one.
QSize ExpectedOuter(QSize designed, int scale, const QMargins& frame) {
  const auto rounded = [scale](int side) { return scale * qRound(static_cast<double>(side) / scale) - side; };
  return designed * scale - QSize(rounded(frame.left()) + rounded(frame.right()),
                                  rounded(frame.top()) + rounded(frame.bottom()));
}

QString Text(QSize s) { return QString("%1 x %2").arg(s.width()).arg(s.height()); }

// Presses keys in the window after giving it the keyboard.
void Keys(const TXSession& session, xcb_window_t window, const QStringList& keys) {
  xsession::Run("xdotool", {"windowfocus", "--sync", QString::number(window)}, session.Display());
  xsession::Run("xdotool", QStringList{"key", "--delay", "150"} + keys, session.Display());
  QTest::qWait(300);
}

// The box of the pixels of colour c in image; empty when there are none.
QRect ColourBox(const QImage& image, QRgb c) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

// Writes bytes into the FIFO at path once a reader has opened it; false
// when none did within timeoutMs.
bool FeedFifo(const QString& path, const QByteArray& bytes, int timeoutMs) {
  int fd = -1;
  PollUntil(
      [&] {
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        return fd >= 0;
      },
      timeoutMs);
  if (fd < 0) return false;
  // Far less than a pipe holds: written at once.
  const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  ::close(fd);
  return written;
}

// The glyph colours of four of the bar's buttons (player/ButtonGlyphs.cpp):
// Play, Pause, Stop and Eject.
struct TGlyph {
  const char* Button;
  QRgb Colour;
};
constexpr TGlyph kGlyphs[] = {
    {"Play", qRgb(0, 128, 0)}, {"Pause", qRgb(192, 160, 0)}, {"Stop", qRgb(192, 0, 0)}, {"Eject", qRgb(128, 0, 128)}};

}  // namespace

class HiDpiTest : public QObject {
  Q_OBJECT

  // Runs the program at scale under openbox, measures its windows and
  // presses the bar's buttons; fails the test on the way when a step fails.
  void Run(int scale, TMeasured& m) {
    const QString program = qEnvironmentVariable("TAVRO_PROGRAM");
    const QDir staged(qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    // A copy of the data folder whose chord list is a FIFO.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QByteArray chordList;
    for (const QString& name : staged.entryList(QDir::Files)) {
      if (name == "Chordlst.dat") {
        QFile f(staged.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        chordList = f.readAll();
        QVERIFY(::mkfifo(QFile::encodeName(data.filePath(name)).constData(), 0600) == 0);
      } else {
        QVERIFY(QFile::copy(staged.filePath(name), data.filePath(name)));
      }
    }
    QVERIFY2(!chordList.isEmpty(), "no Chordlst.dat in the staged data folder");

    // A screen that holds the windows whole at scale 2, so that the server
    // gives their pixels.
    TXSession session;
    QString error = session.Start(true, {2048, 1536});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", QString::number(scale));
    error = session.StartProgram(program, data.path(), scaled);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto programSaid = [&session] {
      return "\nthe program said:\n" + QString::fromLocal8Bit(session.Program().readAllStandardError());
    };

    // The splash form, while the program waits for the chord list.
    const xcb_window_t splash = session.WaitForWindow("SplashForm", 60000);
    QVERIFY2(splash != 0, qPrintable("no splash form" + programSaid()));
    // Its client size until it gets its outer size 362 x 247 (only when
    // openbox framed it before the program came to the chord list).
    QMargins splashFrame;
    QVERIFY2(PollUntil(
                 [&] {
                   m.Splash = session.ClientSize(splash);
                   splashFrame = session.FrameExtents(splash);
                   return m.Splash == QSize(354, 220) * scale ||
                          (!splashFrame.isNull() &&
                           session.OuterSize(splash) == ExpectedOuter({362, 247}, scale, splashFrame));
                 },
                 10000),
             qPrintable(QString("the splash form is %1, frame %2 %3 %4 %5 at scale %6")
                            .arg(Text(m.Splash))
                            .arg(splashFrame.left())
                            .arg(splashFrame.top())
                            .arg(splashFrame.right())
                            .arg(splashFrame.bottom())
                            .arg(scale)));
    QVERIFY2(FeedFifo(data.filePath("Chordlst.dat"), chordList, 30000),
             qPrintable("the program did not read the chord list" + programSaid()));

    // The framed windows: once the frame is known the outer size is applied.
    const auto outer = [&](xcb_window_t w, QSize designed, QSize& size, QMargins& frame) {
      PollUntil(
          [&] {
            frame = session.FrameExtents(w);
            size = session.OuterSize(w);
            return !frame.isNull() && size == ExpectedOuter(designed, scale, frame);
          },
          10000);
    };
    const xcb_window_t form = session.WaitForWindow("Control Form", 60000);
    QVERIFY2(form != 0, qPrintable("no control form" + programSaid()));
    outer(form, {299, 245}, m.Form, m.FormFrame);

    Keys(session, form, {"alt+f", "Right", "s"});
    const xcb_window_t input = session.WaitForWindow("Audio Input", 30000);
    QVERIFY2(input != 0, qPrintable("no Audio Input window" + programSaid()));
    outer(input, {403, 244}, m.Input, m.InputFrame);

    // Chord Reference page, the chord box, Down: the fretboard.
    Keys(session, form, {"ctrl+Tab", "ctrl+Tab", "Tab", "Down"});
    const xcb_window_t board = session.WaitForWindow("Fretboard", 30000);
    QVERIFY2(board != 0, qPrintable("no fretboard" + programSaid()));
    outer(board, {703, 178}, m.Board, m.BoardFrame);

    // Help > About, closed with Enter.
    Keys(session, form, {"alt+h", "a"});
    const xcb_window_t about = session.WaitForWindow("About", 30000);
    QVERIFY2(about != 0, qPrintable("no About box" + programSaid()));
    m.About = session.ClientSize(about);
    // Its emblem, at (392, 8), is the picture made for the scale, pixel for
    // pixel where the picture is opaque (not an upscaled smaller one).
    const QImage emblem(qEnvironmentVariable("TAVRO_SOURCE_DIR") + "/data/" +
                        (scale == 1 ? "emblem.png" : "emblem@2x.png"));
    QVERIFY2(!emblem.isNull(), "the emblem picture is missing from data/");
    int opaque = 0, differing = 0;
    PollUntil(
        [&] {
          const QImage view = session.Grab(about);
          opaque = differing = 0;
          for (int y = 0; y < emblem.height(); ++y) {
            for (int x = 0; x < emblem.width(); ++x) {
              if (qAlpha(emblem.pixel(x, y)) != 255) continue;
              ++opaque;
              const QPoint at(392 * scale + x, 8 * scale + y);
              if (!view.valid(at) || (view.pixel(at) & 0xFFFFFF) != (emblem.pixel(x, y) & 0xFFFFFF)) ++differing;
            }
          }
          return differing == 0;
        },
        5000);
    QVERIFY2(opaque > emblem.width() * emblem.height() / 2, "the emblem picture is mostly transparent");
    QVERIFY2(differing == 0, qPrintable(QString("%1 of the emblem's %2 opaque pixels differ in About at scale %3")
                                            .arg(differing)
                                            .arg(opaque)
                                            .arg(scale)));
    Keys(session, about, {"Return"});
    QVERIFY2(PollUntil([&] { return session.FindWindow("About") == 0; }, 10000), "Enter did not close About");

    // View > Tuner, closed with Esc.
    Keys(session, form, {"ctrl+t"});
    const xcb_window_t tuner = session.WaitForWindow("Tuner", 30000);
    QVERIFY2(tuner != 0, qPrintable("no Tuner" + programSaid()));
    m.Tuner = session.ClientSize(tuner);
    Keys(session, tuner, {"Escape"});

    // The media player page: a press at each glyph's centre sinks that
    // button alone (its glyph moves one logical pixel right and down); the
    // pointer then leaves the bar before the release, so nothing is clicked.
    Keys(session, form, {"ctrl+shift+Tab"});
    QImage view;
    QRect at[std::size(kGlyphs)];
    const auto glyphsSeen = [&] {
      view = session.Grab(form);
      for (std::size_t i = 0; i < std::size(kGlyphs); ++i) at[i] = ColourBox(view, kGlyphs[i].Colour);
      return std::all_of(std::begin(at), std::end(at), [](const QRect& r) { return !r.isEmpty(); });
    };
    QVERIFY2(PollUntil(glyphsSeen, 10000), "the media player bar's glyphs are not on the control form");
    const QString d = session.Display();
    for (std::size_t i = 0; i < std::size(kGlyphs); ++i) {
      const QPoint centre = at[i].center();
      xsession::Run("xdotool", {"mousemove", "--window", QString::number(form), QString::number(centre.x()),
                                QString::number(centre.y()), "mousedown", "1"},
                    d);
      QString moved;
      const bool pressed = PollUntil(
          [&] {
            view = session.Grab(form);
            moved.clear();
            for (std::size_t j = 0; j < std::size(kGlyphs); ++j) {
              const QRect box = ColourBox(view, kGlyphs[j].Colour);
              const QRect expected = j == i ? at[j].translated(scale, scale) : at[j];
              if (box != expected) moved += QString(" %1").arg(kGlyphs[j].Button);
            }
            return moved.isEmpty();
          },
          5000);
      xsession::Run("xdotool", {"mousemove", "--window", QString::number(form), "2", "2", "mouseup", "1"}, d);
      QVERIFY2(pressed, qPrintable(QString("a press at (%1, %2), the centre of %3, left these glyphs out of place:%4")
                                       .arg(centre.x())
                                       .arg(centre.y())
                                       .arg(kGlyphs[i].Button, moved)));
      QVERIFY2(PollUntil([&] { return ColourBox(session.Grab(form), kGlyphs[i].Colour) == at[i]; }, 5000),
               qPrintable(QString("%1 stayed down").arg(kGlyphs[i].Button)));
    }
  }

 private slots:
  void scale2_everyWindowIsTwiceItsSize_andABarPressHitsTheDrawnButton() {
    TMeasured one, two;
    Run(1, one);
    if (QTest::currentTestFailed()) return;
    Run(2, two);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(one.About, QSize(520, 232));
    QCOMPARE(one.Tuner, QSize(440, 420));
    QCOMPARE(two.About, one.About * 2);
    QCOMPARE(two.Tuner, one.Tuner * 2);

    QCOMPARE(one.Form, QSize(299, 245));
    QCOMPARE(one.Input, QSize(403, 244));
    QCOMPARE(one.Board, QSize(703, 178));
    // At scale 2 the frame is the same number of device pixels as at 1.
    const struct {
      const char* Window;
      QSize Size, Designed;
      QMargins Frame;
    } framed[] = {{"control form", two.Form, one.Form, two.FormFrame},
                  {"Audio Input window", two.Input, one.Input, two.InputFrame},
                  {"fretboard", two.Board, one.Board, two.BoardFrame}};
    for (const auto& f : framed) {
      QVERIFY2(f.Size == ExpectedOuter(f.Designed, 2, f.Frame),
               qPrintable(QString("the %1 is %2 at scale 2, not %3 (twice %4, frame %5 %6 %7 %8)")
                              .arg(f.Window, Text(f.Size), Text(ExpectedOuter(f.Designed, 2, f.Frame)),
                                   Text(f.Designed))
                              .arg(f.Frame.left())
                              .arg(f.Frame.top())
                              .arg(f.Frame.right())
                              .arg(f.Frame.bottom())));
    }
  }
};

QTEST_GUILESS_MAIN(HiDpiTest)
#include "HiDpiTest.moc"
