/*
 * Paints the tuner dial from a TTunerGeometry that is laid out afresh for the widget's current
 * size on each paint. The setters store what to show and call update(). SetReadout also skips
 * readouts that would draw the same dial and refreshes the accessible name. The text helpers are
 * used both for painting and for the accessible name, so a screen reader gets the same words that
 * are drawn.
 */
#include "tuner/TunerDial.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "tuner/NoteNames.h"
#include "tuner/TunerGeometry.h"

namespace {

const QColor kInTune(0, 160, 60);
const QColor kOffPitch(220, 90, 20);
// Translucent, so the strip shows through. When in tune the zone is filled with solid kInTune
// instead.
const QColor kZone(0, 160, 60, 60);

QRectF ToQt(const tavro::TTunerRect& r) { return {r.X, r.Y, r.W, r.H}; }

// True when a and b draw the same dial: the same notes, string and zone
// colour, the frequency to the 0.01 Hz and the cents to the 0.1 cent shown
// (the needle moves well under a pixel within that).
bool SameShown(const std::optional<tavro::TTunerReadout>& a, const std::optional<tavro::TTunerReadout>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both empty: both show "no pitch".
  if (!a) return true;
  // Rounding to the shown precision, 440.004 and 440.001 Hz both give 44000 and count as the same.
  // Cents of 3.04 and 3.06 give 30 and 31, so they differ.
  return a->Heard == b->Heard && a->Target == b->Target && a->String == b->String && a->InTune == b->InTune &&
         std::lround(a->Hz * 100.0) == std::lround(b->Hz * 100.0) &&
         std::lround(a->Cents * 10.0) == std::lround(b->Cents * 10.0);
}

QFont PixelFont(const QFont& base, double px, bool bold = false) {
  QFont f(base);
  // setPixelSize needs a positive size; a fractional size is truncated (12.9 gives 12) and
  // anything under 1 becomes 1.
  f.setPixelSize(std::max(1, static_cast<int>(px)));
  f.setBold(bold);
  return f;
}

}  // namespace

TTunerDial::TTunerDial(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TunerDial"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  // With no readout yet, the accessible name starts as "No pitch".
  UpdateAccessibleText();
}

void TTunerDial::SetReadout(const std::optional<tavro::TTunerReadout>& readout) {
  // A steady tone gives the same reading block after block: nothing to
  // repaint.
  if (SameShown(readout_, readout)) return;
  readout_ = readout;
  UpdateAccessibleText();
  update();
}

void TTunerDial::SetStrings(const std::vector<int>& strings, tavro::TSpelling spelling) {
  strings_ = strings;
  spelling_ = spelling;
  update();
}

void TTunerDial::SetInTuneCents(double cents) {
  inTuneCents_ = cents;
  update();
}

QString TTunerDial::NoteText() const {
  return readout_ ? QString::fromStdString(tavro::NoteName(readout_->Heard, readout_->Spelling))
                  : QStringLiteral("\u2013");
}

QString TTunerDial::StringText(std::size_t index) const {
  // at() throws std::out_of_range for an index past the strings.
  return QString::fromStdString(tavro::NoteName(strings_.at(index), spelling_));
}

QString TTunerDial::FrequencyText() const {
  return readout_ ? QStringLiteral("%1 Hz").arg(readout_->Hz, 0, 'f', 2) : QString();
}

QString TTunerDial::CentsText() const {
  if (!readout_) return {};
  // The value is rounded before its sign is tested, so -0.04 becomes -0.0, which is not < 0, and
  // reads "+0.0 cents" rather than a minus zero. Negative values use U+2212, the minus sign.
  const double c = std::round(readout_->Cents * 10.0) / 10.0;
  return QStringLiteral("%1%2 cents").arg(c < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")).arg(std::abs(c), 0, 'f', 1);
}

void TTunerDial::UpdateAccessibleText() {
  QString text = readout_ ? NoteText() + ", " + FrequencyText() + ", " + CentsText() : tr("No pitch");
  if (readout_ && readout_->InTune) text += ", " + tr("in tune");
  setAccessibleName(text);
}

void TTunerDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The layout comes from the current size on every paint, so a resize needs no stored state.
  const tavro::TTunerGeometry g = tavro::TTunerGeometry::Layout(width(), height(), strings_.size());
  const QPalette& pal = palette();
  const bool inTune = readout_ && readout_->InTune;
  const QColor text = pal.color(QPalette::Text);
  const QColor faint = pal.color(QPalette::PlaceholderText);

  // The note heard.
  p.setFont(PixelFont(font(), g.NoteFontPx, true));
  p.setPen(readout_ ? (inTune ? kInTune : text) : faint);
  p.drawText(ToQt(g.Note), Qt::AlignCenter, NoteText());

  // Frequency, cents and the in-tune state.
  p.setFont(PixelFont(font(), g.InfoFontPx));
  p.setPen(text);
  QString info = readout_ ? FrequencyText() + "    " + CentsText() : tr("No pitch");
  if (inTune) info += "    " + tr("In tune");
  p.drawText(ToQt(g.Info), Qt::AlignCenter, info);

  // The strip, its zone and ticks.
  const QRectF strip = ToQt(g.Strip);
  p.setPen(QPen(faint, 1.0));
  p.setBrush(pal.color(QPalette::AlternateBase));
  p.drawRect(strip);
  p.setPen(Qt::NoPen);
  // The zone turns solid green in tune; otherwise it is the translucent kZone.
  p.setBrush(inTune ? kInTune : kZone);
  p.drawRect(ToQt(g.InTuneZone(inTuneCents_)));
  // Tick labels use 35 % of the strip's height, but at least 8 px.
  p.setFont(PixelFont(font(), std::max(8.0, g.Strip.H * 0.35)));
  for (const tavro::TTunerTick& tick : g.Ticks) {
    p.setPen(QPen(faint, tick.Major ? 2.0 : 1.0));
    const double len = g.Strip.H * (tick.Major ? 0.5 : 0.25);
    // Ticks rise from the strip's bottom edge: half the strip's height for major ticks, a quarter
    // for the rest.
    p.drawLine(QPointF(tick.X, g.Strip.Bottom()), QPointF(tick.X, g.Strip.Bottom() - len));
    if (tick.Major) {
      const QString label = tick.Cents > 0 ? QStringLiteral("+%1").arg(tick.Cents)
                                            : (tick.Cents < 0 ? QStringLiteral("\u2212%1").arg(-tick.Cents)
                                                              : QStringLiteral("0"));
      const double h = g.Strip.H * 0.6;
      p.setPen(text);
      // The label box is 6h wide, centred on the tick and placed 2 px below the strip, so that
      // labels such as "−50" fit.
      p.drawText(QRectF(tick.X - 3 * h, g.Strip.Bottom() + 2, 6 * h, h), Qt::AlignHCenter | Qt::AlignTop, label);
    }
  }

  // The needle.
  if (readout_) {
    p.setPen(Qt::NoPen);
    p.setBrush(inTune ? kInTune : kOffPitch);
    // Needle goes through CentsToX, so a reading beyond ±50 cents sits at the nearer end of the
    // strip.
    p.drawRoundedRect(ToQt(g.Needle(readout_->Cents)), 2.0, 2.0);
  }

  // The strings with their target notes.
  p.setFont(PixelFont(font(), g.StringFontPx, true));
  for (std::size_t i = 0; i < g.StringCells.size() && i < strings_.size(); ++i) {
    const QRectF cell = ToQt(g.StringCells[i]);
    // The optional compares equal only when it holds a value and that value is i.
    const bool tuned = readout_ && readout_->String == i;
    p.setPen(QPen(tuned ? (inTune ? kInTune : kOffPitch) : faint, tuned ? 3.0 : 1.0));
    p.setBrush(tuned ? pal.color(QPalette::Highlight).lighter(170) : pal.color(QPalette::Base));
    p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 4.0, 4.0);
    p.setPen(text);
    p.drawText(cell, Qt::AlignCenter, StringText(i));
  }
}
