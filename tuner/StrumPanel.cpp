/*
 * Builds one row of labels per string of the tuning, in a grid that is the second item of a
 * vertical layout under a hint label. SetTuning rebuilds the rows and drops any reading.
 * ShowReading and Clear change the stored reading, and Paint refills every row's text, colour and
 * accessible name from it. ShowReading checks a reading's string count against the tuning, so
 * SetTuning has to come first.
 */
#include "tuner/StrumPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "tuner/NoteNames.h"

namespace {

const QColor kInTune(0, 150, 60);
const QColor kOffPitch(210, 80, 20);

QString Cents(double cents) {
  // One decimal, signed, with no "-0.0".
  const double shown = std::round(cents * 10.0) / 10.0;
  return (shown >= 0.0 ? QStringLiteral("+") : QString()) + QString::number(shown == 0.0 ? 0.0 : shown, 'f', 1);
}

}  // namespace

TStrumPanel::TStrumPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StrumPanel"));
  auto* layout = new QVBoxLayout(this);
  hint_ = new QLabel(tr("Strum all strings at once."), this);
  hint_->setObjectName(QStringLiteral("StrumHint"));
  hint_->setAlignment(Qt::AlignCenter);
  layout->addWidget(hint_);
  // SetTuning finds this grid as item 1 of the layout, so it must stay second.
  layout->addLayout(new QGridLayout);
  layout->addStretch(1);
}

void TStrumPanel::SetTuning(const tavro::TTuning& tuning) {
  tuning_ = tuning;
  reading_.reset();
  // Item 1 is the grid added in the constructor, after the hint.
  auto* grid = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout());
  for (TRow& row : rows_)
    for (QLabel* l : {row.number, row.note, row.cents, row.state}) delete l;
  rows_.clear();
  QFont big = font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  const int n = static_cast<int>(tuning.Strings.size());
  for (int i = 0; i < n; ++i) {
    // Row i is string i + 1: the highest-pitched first.
    const int note = tuning.Strings[static_cast<std::size_t>(n - 1 - i)];
    TRow row;
    row.number = new QLabel(QString::number(i + 1), this);
    row.note = new QLabel(QString::fromStdString(tavro::NoteName(note, tuning.Spelling)), this);
    row.cents = new QLabel(this);
    row.state = new QLabel(this);
    for (QLabel* l : {row.note, row.cents}) l->setFont(big);
    row.cents->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sizing for the widest expected text keeps the column from shifting as readings change.
    row.cents->setMinimumWidth(row.cents->fontMetrics().horizontalAdvance(QStringLiteral("+100.0")));
    grid->addWidget(row.number, i, 0);
    grid->addWidget(row.note, i, 1);
    grid->addWidget(row.cents, i, 2);
    grid->addWidget(row.state, i, 3);
    rows_.push_back(row);
  }
  grid->setColumnStretch(3, 1);
  Paint();
}

void TStrumPanel::SetInTuneCents(double cents) {
  inTuneCents_ = cents;
  Paint();
}

void TStrumPanel::ShowReading(const tavro::TStrumReading& reading) {
  // A reading of another size is ignored, so the previous reading stays shown.
  if (reading.Strings.size() != tuning_.Strings.size()) return;
  reading_ = reading;
  Paint();
}

void TStrumPanel::Clear() {
  reading_.reset();
  Paint();
}

void TStrumPanel::Paint() {
  hint_->setVisible(!reading_);
  const int n = static_cast<int>(rows_.size());
  for (int i = 0; i < n; ++i) {
    TRow& row = rows_[static_cast<std::size_t>(i)];
    QString cents, state;
    QColor colour = palette().color(QPalette::Text);
    if (reading_) {
      const tavro::TStringReading& s = reading_->Strings[static_cast<std::size_t>(n - 1 - i)];
      if (!s.Heard) {
        state = tr("not heard");
        colour = palette().color(QPalette::Disabled, QPalette::Text);
      } else {
        cents = Cents(s.Cents);
        // The bound is inclusive: exactly inTuneCents_ away still counts as in tune.
        const bool inTune = std::abs(s.Cents) <= inTuneCents_;
        state = inTune ? tr("in tune") : s.Cents > 0 ? tr("sharp") : tr("flat");
        colour = inTune ? kInTune : kOffPitch;
      }
    }
    // The word is kept without the arrow so that StateText returns it bare.
    row.stateWord = state;
    row.cents->setText(cents);
    // An arrow says the side at a glance: up for sharp, down for flat.
    const QString arrow = state == tr("sharp") ? QStringLiteral(" \u25B2") : state == tr("flat") ? QStringLiteral(" \u25BC") : QString();
    row.state->setText(state + arrow);
    for (QLabel* l : {row.cents, row.state}) {
      QPalette p = l->palette();
      p.setColor(QPalette::WindowText, colour);
      l->setPalette(p);
    }
    // simplified() collapses the spaces left when the cents and state are empty.
    const QString name = tr("String %1, %2: %3 %4").arg(i + 1).arg(row.note->text(), cents, state);
    for (QLabel* l : {row.number, row.note, row.cents, row.state}) l->setAccessibleName(name.simplified());
  }
}

QString TStrumPanel::NoteText(int row) const { return rows_.at(static_cast<std::size_t>(row)).note->text(); }
QString TStrumPanel::CentsText(int row) const { return rows_.at(static_cast<std::size_t>(row)).cents->text(); }
QString TStrumPanel::StateText(int row) const { return rows_.at(static_cast<std::size_t>(row)).stateWord; }
