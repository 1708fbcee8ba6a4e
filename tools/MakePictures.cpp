// Draws the pictures that come with the program and writes them as PNG:
//   splash.png  320 x 202, 256 colours: an electric guitar over sheet music
//               (the splash form and the About box)
//   emblem.png   70 x 70: a plectrum with the program's initial (About box)
// and each at twice the size, splash@2x.png and emblem@2x.png, drawn from
// the same shapes for screens with a device pixel ratio above 1.
// Usage: tavro-make-pictures <output folder>   (needs no display: it runs
// with QT_QPA_PLATFORM=offscreen). The results are checked in under data/;
// run it again after changing the drawing. Everything is drawn from numbers
// here, so the output is the same on every run with the same fonts.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// --- sheet music ---

void DrawNoteHead(QPainter& p, QPointF c, bool filled) {
  p.save();
  p.translate(c);
  p.rotate(-20);
  QPainterPath head;
  head.addEllipse(QPointF(0, 0), 3.6, 2.5);
  if (filled) {
    p.fillPath(head, QColor(30, 25, 20));
  } else {
    p.setPen(QPen(QColor(30, 25, 20), 1.1));
    p.drawPath(head);
  }
  p.restore();
}

void DrawTrebleClef(QPainter& p, double x, double top, double gap) {
  // A stylised G clef: a spiral round the G line and a tall stem with a loop.
  const double g = top + 3 * gap;  // the G line (second from the bottom)
  QPainterPath clef;
  clef.moveTo(x + 2, g + 2.2 * gap);
  clef.cubicTo(x - 2, g + 2.8 * gap, x - 3, g + 1.6 * gap, x + 1, g + 1.5 * gap);  // tail hook
  clef.lineTo(x + 3, top - 1.5 * gap);                                              // the stem
  clef.cubicTo(x + 9, top - 0.5 * gap, x + 6, top + 1.2 * gap, x - 1, top + 2.4 * gap);  // top loop
  clef.cubicTo(x - 7, top + 3.4 * gap, x - 5, g + 1.1 * gap, x + 2, g + 1.0 * gap);      // belly
  clef.cubicTo(x + 8, g + 0.9 * gap, x + 8, g - 0.9 * gap, x + 2, g - 0.8 * gap);
  clef.cubicTo(x - 1, g - 0.7 * gap, x - 1, g + 0.2 * gap, x + 2, g + 0.2 * gap);
  p.setPen(QPen(QColor(30, 25, 20), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clef);
}

void DrawSheetMusic(QPainter& p, QSize size) {
  // Old paper, lighter in the middle.
  QRadialGradient paper(size.width() * 0.45, size.height() * 0.45, size.width() * 0.75);
  paper.setColorAt(0.0, QColor(252, 246, 228));
  paper.setColorAt(1.0, QColor(226, 212, 178));
  p.fillRect(QRect(QPoint(0, 0), size), paper);

  const double gap = 5.0;
  const QColor ink(30, 25, 20);
  // Pitches of a tune, in staff steps below the top line (0 = top line, 8 = bottom line).
  const int tune[] = {6, 4, 2, 4, 6, 6, 6, 5, 5, 5, 6, 3, 3, 6, 4, 2, 4, 6, 6, 6, 6, 5, 5, 6, 4, 7, 2, 0, 1, 3};
  int t = 0;
  for (int staff = 0; staff < 5; ++staff) {
    const double top = 14 + staff * 40;
    p.setPen(QPen(QColor(60, 50, 40, 200), 0.8));
    for (int line = 0; line < 5; ++line) p.drawLine(QPointF(6, top + line * gap), QPointF(size.width() - 6, top + line * gap));
    // Bar lines.
    for (double bx : {6.0, 106.0, 206.0, size.width() - 6.0}) p.drawLine(QPointF(bx, top), QPointF(bx, top + 4 * gap));
    DrawTrebleClef(p, 14, top, gap);
    // Four notes a bar, beamed in pairs.
    for (int bar = 0; bar < 3; ++bar) {
      const double start = (bar == 0 ? 38.0 : 6.0 + bar * 100.0 + 14.0);
      const double step = bar == 0 ? 16.0 : 21.0;
      QPointF stemTops[4];
      for (int n = 0; n < 4; ++n) {
        const int pitch = tune[t++ % (sizeof tune / sizeof tune[0])];
        const QPointF c(start + n * step, top + pitch * gap / 2.0);
        DrawNoteHead(p, c, (staff + bar + n) % 7 != 3);
        const QPointF stemBottom(c.x() + 3.2, c.y() - 0.5);
        stemTops[n] = QPointF(stemBottom.x(), top - 4.0);
        p.setPen(QPen(ink, 0.9));
        p.drawLine(stemBottom, stemTops[n]);
      }
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(stemTops[0], stemTops[1]);
      p.drawLine(stemTops[2], stemTops[3]);
    }
  }
}

// --- the guitar, drawn lying along the x axis, body at the origin ---

QPainterPath GuitarBody() {
  QPainterPath body;
  body.moveTo(-70, 0);
  body.cubicTo(-70, 34, -48, 52, -18, 50);    // lower bout
  body.cubicTo(2, 49, 10, 38, 26, 38);        // waist
  body.cubicTo(44, 38, 60, 46, 74, 40);       // lower horn
  body.cubicTo(82, 36, 70, 26, 56, 22);
  body.cubicTo(46, 19, 40, 16, 40, 9);        // into the neck pocket
  body.lineTo(40, -9);
  body.cubicTo(40, -18, 50, -24, 66, -30);    // upper horn, longer
  body.cubicTo(86, -38, 90, -50, 74, -52);
  body.cubicTo(56, -54, 44, -40, 26, -40);
  body.cubicTo(10, -40, 2, -52, -18, -52);    // upper bout
  body.cubicTo(-48, -54, -70, -34, -70, 0);
  body.closeSubpath();
  return body;
}

QPainterPath Pickguard() {
  QPainterPath guard;
  guard.moveTo(-40, 30);
  guard.cubicTo(-20, 44, 8, 30, 22, 28);
  guard.cubicTo(34, 26, 46, 20, 52, 12);
  guard.lineTo(52, -12);
  guard.cubicTo(48, -24, 30, -30, 12, -30);
  guard.cubicTo(-6, -30, -14, -18, -24, -16);
  guard.cubicTo(-44, -12, -54, 14, -40, 30);
  guard.closeSubpath();
  return guard;
}

void DrawGuitar(QPainter& p) {
  const QColor outline(25, 15, 10);
  // Neck and fingerboard: from the body (x 40) to the headstock (x 250).
  QPainterPath neck;
  neck.moveTo(30, -8.5);
  neck.lineTo(250, -6.5);
  neck.lineTo(250, 6.5);
  neck.lineTo(30, 8.5);
  neck.closeSubpath();
  QLinearGradient maple(0, -8, 0, 8);
  maple.setColorAt(0, QColor(150, 90, 45));
  maple.setColorAt(0.5, QColor(110, 60, 30));
  maple.setColorAt(1, QColor(80, 40, 20));
  p.setPen(QPen(outline, 0.8));
  p.setBrush(maple);
  p.drawPath(neck);

  // Headstock with six tuners on one side.
  QPainterPath head;
  head.moveTo(248, -7);
  head.cubicTo(262, -10, 270, -16, 286, -16);
  head.cubicTo(300, -16, 304, -8, 296, -2);
  head.cubicTo(288, 4, 270, 6, 258, 8);
  head.lineTo(248, 7);
  head.closeSubpath();
  QLinearGradient headWood(250, -16, 300, 8);
  headWood.setColorAt(0, QColor(225, 185, 120));
  headWood.setColorAt(1, QColor(190, 140, 80));
  p.setBrush(headWood);
  p.drawPath(head);
  for (int i = 0; i < 6; ++i) {
    const QPointF peg(258 + i * 6.5, -12.5 + i * 0.6);
    p.setBrush(QColor(210, 210, 215));
    p.drawEllipse(peg, 2.0, 2.0);
    p.drawRoundedRect(QRectF(peg.x() - 1.6, peg.y() - 7.5, 3.2, 5), 1, 1);
  }

  // Frets and position dots, closer together towards the body.
  const double nut = 248, scale = 430;
  p.setPen(QPen(QColor(205, 205, 210), 0.9));
  for (int f = 1; f <= 21; ++f) {
    const double x = nut - (scale - scale / std::pow(2.0, f / 12.0));
    const double half = 6.5 + (nut - x) / (nut - 30) * 2.0;
    p.drawLine(QPointF(x, -half), QPointF(x, half));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 235, 220));
  for (int f : {3, 5, 7, 9, 15, 17, 19, 21}) {
    const double a = nut - (scale - scale / std::pow(2.0, (f - 0.5) / 12.0));
    p.drawEllipse(QPointF(a, 0), 1.6, 1.6);
  }
  {
    const double a = nut - (scale - scale / std::pow(2.0, 11.5 / 12.0));
    p.drawEllipse(QPointF(a, -3.2), 1.6, 1.6);
    p.drawEllipse(QPointF(a, 3.2), 1.6, 1.6);
  }
  p.setPen(QPen(QColor(245, 240, 225), 1.4));
  p.drawLine(QPointF(nut, -6.8), QPointF(nut, 6.8));

  // Body: a cherry sunburst with a cream edge.
  const QPainterPath body = GuitarBody();
  QRadialGradient burst(-10, 0, 80);
  burst.setColorAt(0.0, QColor(235, 120, 40));
  burst.setColorAt(0.45, QColor(200, 40, 30));
  burst.setColorAt(1.0, QColor(70, 10, 10));
  p.setPen(QPen(outline, 1.2));
  p.setBrush(burst);
  p.drawPath(body);
  p.setBrush(QColor(246, 244, 236));
  p.setPen(QPen(QColor(120, 110, 100), 0.6));
  p.drawPath(Pickguard());
  // Three single-coil pickups, the bridge one slanted.
  p.setBrush(QColor(250, 250, 245));
  p.setPen(QPen(QColor(90, 90, 90), 0.6));
  for (double x : {30.0, 10.0}) p.drawRoundedRect(QRectF(x - 4, -12, 8, 24), 3.5, 3.5);
  p.save();
  p.translate(-12, 0);
  p.rotate(-8);
  p.drawRoundedRect(QRectF(-4, -12, 8, 24), 3.5, 3.5);
  p.restore();
  p.setBrush(QColor(40, 40, 40));
  p.setPen(Qt::NoPen);
  for (double x : {30.0, 10.0, -12.0}) {
    for (int s = 0; s < 6; ++s) p.drawEllipse(QPointF(x + (x < 0 ? (s - 2.5) * 0.6 : 0), -8.5 + s * 3.4), 0.8, 0.8);
  }
  // Bridge and knobs.
  p.setBrush(QColor(200, 200, 205));
  p.setPen(QPen(QColor(90, 90, 95), 0.6));
  p.drawRect(QRectF(-34, -11, 9, 22));
  p.setBrush(QColor(245, 245, 240));
  for (QPointF k : {QPointF(-20, 20), QPointF(-32, 26), QPointF(-44, 28)}) p.drawEllipse(k, 3.2, 3.2);
  // Strings from the bridge to the tuners.
  for (int s = 0; s < 6; ++s) {
    const double y = -5.6 + s * 2.24;
    p.setPen(QPen(QColor(230, 230, 235, 230), s < 3 ? 0.8 : 0.5));
    p.drawLine(QPointF(-30, y * 1.5), QPointF(nut, y));
    p.drawLine(QPointF(nut, y), QPointF(258 + (5 - s) * 6.5, -12.5 + (5 - s) * 0.6));
  }
}

// scale: 1 for the picture itself, 2 for its @2x version.
QImage Splash(int scale) {
  const QSize size(320, 202);
  QImage image(size * scale, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (scale != 1) p.scale(scale, scale);
  DrawSheetMusic(p, size);
  // The guitar lies across the page, rising to the right, with a soft shadow.
  for (int pass = 0; pass < 2; ++pass) {
    p.save();
    p.translate(pass == 0 ? 86 : 82, pass == 0 ? 150 : 144);
    p.rotate(-24);
    p.scale(0.82, 0.82);
    if (pass == 0) {
      p.setOpacity(0.25);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 30, 20));
      p.drawPath(GuitarBody());
      p.drawRect(QRectF(30, -8, 270, 16));
    } else {
      DrawGuitar(p);
    }
    p.restore();
  }
  p.end();
  // Stored in 256 colours, as designed.
  return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
}

QImage Emblem(int scale) {
  QImage image(70 * scale, 70 * scale, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (scale != 1) p.scale(scale, scale);
  // A plectrum: a rounded triangle pointing down.
  QPainterPath pick;
  pick.moveTo(35, 66);
  pick.cubicTo(22, 56, 4, 34, 4, 18);
  pick.cubicTo(4, 6, 18, 3, 35, 3);
  pick.cubicTo(52, 3, 66, 6, 66, 18);
  pick.cubicTo(66, 34, 48, 56, 35, 66);
  pick.closeSubpath();
  QLinearGradient shell(0, 0, 70, 70);
  shell.setColorAt(0, QColor(160, 60, 170));
  shell.setColorAt(1, QColor(0, 110, 120));
  p.setPen(QPen(QColor(40, 20, 50), 1.5));
  p.setBrush(shell);
  p.drawPath(pick);
  // A highlight and the initial.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawEllipse(QRectF(12, 7, 30, 14));
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(34);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(255, 250, 235));
  p.drawText(QRectF(0, 6, 70, 46), Qt::AlignCenter, QStringLiteral("T"));
  // A small eighth note beside it.
  p.setBrush(QColor(255, 250, 235));
  p.drawEllipse(QPointF(47, 44), 3.2, 2.4);
  p.setPen(QPen(QColor(255, 250, 235), 1.4));
  p.drawLine(QPointF(50, 44), QPointF(50, 30));
  p.drawLine(QPointF(50, 30), QPointF(54, 35));
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavro-make-pictures <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  for (int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
    ok = Splash(scale).save(out.filePath(QStringLiteral("splash") + suffix)) && ok;
    ok = Emblem(scale).save(out.filePath(QStringLiteral("emblem") + suffix)) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "tavro-make-pictures: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
