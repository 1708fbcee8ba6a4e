/*
 * Captured blocks go to the chord worker, which reports each chord event back to ShowEvent;
 * ShowChord looks the event's index up in library_ to fill the name, the notes and the neck. The
 * chord library is read once, at the first show or the first capture reset, whichever comes first,
 * and the worker is reset with it at each new sample rate. Three clocks share heardSeconds_, the
 * audio fed so far: streamStart_ marks the last analysis reset and origin_ the last clear. So an
 * event's history time is streamStart_ + event.Seconds - origin_. The history keeps at most
 * kHistoryLength entries, oldest first, and is what Save writes.
 */
#include "chords/ChordFinder.h"

#include <cmath>

#include <QFile>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/FileSave.h"
#include "chords/ChordWorker.h"
#include "chords/FretView.h"
#include "platform/HelpCommand.h"
#include "tuner/NoteNames.h"
#include "tuner/PitchEstimator.h"

TChordFinder* ChordFinder = nullptr;

namespace {

// The pitch classes of set, from C up, as note names without an octave.
QString PitchClassNames(tavro::TPitchClasses set) {
  QStringList names;
  for (int pc = 0; pc < 12; ++pc) {
    if (!(set & (1u << pc))) continue;
    std::string name = tavro::NoteName(60 + pc);  // "C#4"
    while (!name.empty() && (name.back() >= '0' && name.back() <= '9')) name.pop_back();
    names << QString::fromStdString(name);
  }
  return names.join(QStringLiteral("  "));
}

}  // namespace

TChordFinder::TChordFinder(TSharedCapture* capture, IHelpViewer* help, IFileDialogs* dialogs, QWidget* parent)
    : TListeningWindow(capture, help, kHelpContext, parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("ChordFinder"));
  setWindowTitle(tr("Chord Finder"));
  setWindowFlag(Qt::Window);
  saveDialog_.Filter = QStringLiteral("Text Files|*.TXT|All Files|*.*");

  // The worker delivers every chord event through this callback, which updates both the display
  // and the history.
  worker_ = std::make_unique<TChordWorker>([this](const tavro::TChordEvent& e) { ShowEvent(e); });

  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("NameLabel"));
  QFont big = font();
  big.setBold(true);
  // A font set in pixels reports no point size, so its pixel size is tripled instead.
  if (big.pointSizeF() > 0) {
    big.setPointSizeF(big.pointSizeF() * 3);
  } else {
    big.setPixelSize(big.pixelSize() * 3);
  }
  name_->setFont(big);
  name_->setAlignment(Qt::AlignCenter);
  // The line keeps its height while no chord sounds.
  name_->setMinimumHeight(QFontMetrics(big).height());
  name_->setAccessibleName(tr("Chord"));

  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("NotesLabel"));
  notes_->setAlignment(Qt::AlignCenter);
  notes_->setMinimumHeight(fontMetrics().height());
  notes_->setAccessibleName(tr("Notes"));

  neck_ = new TFretView(this);

  history_ = new QListWidget(this);
  history_->setObjectName(QStringLiteral("HistoryList"));
  history_->setAccessibleName(tr("Chords heard"));
  history_->setToolTip(tr("The last chords heard, with the seconds of listening when each began."));
  auto* historyLabel = new QLabel(tr("&History:"), this);
  historyLabel->setBuddy(history_);

  clear_ = new QPushButton(tr("&Clear"), this);
  clear_->setObjectName(QStringLiteral("ClearButton"));
  save_ = new QPushButton(tr("&Save..."), this);
  save_->setObjectName(QStringLiteral("SaveButton"));
  // Without dialogs SaveHistory returns at once, so the button is disabled to match.
  save_->setEnabled(dialogs_ != nullptr);
  connect(clear_, &QPushButton::clicked, this, &TChordFinder::ClearHistory);
  connect(save_, &QPushButton::clicked, this, &TChordFinder::SaveHistory);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusLabel"));
  status_->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(clear_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name_);
  layout->addWidget(notes_);
  layout->addWidget(neck_, 2);
  layout->addWidget(historyLabel);
  layout->addWidget(history_, 1);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  setTabOrder(history_, clear_);
  setTabOrder(clear_, save_);
  resize(560, 520);
}

TChordFinder::~TChordFinder() {
  StopListening();
  worker_.reset();  // no event comes back after this
  if (ChordFinder == this) ChordFinder = nullptr;
}

void TChordFinder::LoadLibrary() {
  loaded_ = true;
  library_ = tavro::ReadChordLibrary("Chordlst.dat", "Chord.dat");
  // Until a capture rate is known the worker is not reset here; CaptureReset will reset it with
  // the library then.
  if (rate_ > 0) worker_->Reset(rate_, library_.Chords);
  ShowStatus();
}

void TChordFinder::CaptureReset(int rate) {
  // The library must be loaded before the worker's reset so the analysis starts with its chords.
  if (!loaded_) LoadLibrary();
  rate_ = rate;
  // The worker counts event seconds from this reset, so the window's running total at this moment
  // anchors them.
  streamStart_ = heardSeconds_;
  worker_->Reset(rate, library_.Chords);
  ShowChord(-1);
}

void TChordFinder::CaptureBlock(std::span<const float> samples, int rate) { Feed(samples, rate); }

void TChordFinder::CaptureStatus(const QString& line) {
  captureLine_ = line;
  ShowStatus();
}

void TChordFinder::ShowStatus() {
  status_->setText(library_.Error.empty() ? captureLine_ : QString::fromStdString(library_.Error));
}

void TChordFinder::Feed(std::span<const float> samples, int rate) {
  // Blocks at unsupported rates are dropped without adding to the heard time.
  if (rate < tavro::kLowestSampleRate || rate > tavro::kHighestSampleRate) return;
  // A rate change resets the analysis before the block is fed, so the block is analysed at its own
  // rate.
  if (rate != rate_) CaptureReset(rate);
  worker_->Feed(samples);
  heardSeconds_ += static_cast<double>(samples.size()) / rate;
}

void TChordFinder::ShowEvent(const tavro::TChordEvent& event) {
  ShowChord(event.Chord);
  if (event.Name.empty()) return;
  // For example, streamStart_ 10 s, event 2.5 s and a clear at 11 s give 1.5 s; events from before
  // the clear clamp to 0.
  const double seconds = std::max(0.0, streamStart_ + event.Seconds - origin_);
  // A name told again for the chord that began at the same moment corrects
  // the one told first (the analysis hears more of the strum as it rings):
  // one line per chord change.
  const QString name = QString::fromStdString(event.Name);
  // Half a millisecond is half the 3-decimal step the list shows, so equal displayed times count
  // as the same onset.
  if (!heard_.empty() && std::abs(heard_.back().Seconds - seconds) < 0.0005) {
    heard_.back().Name = name;
  } else {
    heard_.push_back({seconds, name});
  }
  // One entry is added per call at most, so dropping the single oldest keeps the cap.
  if (heard_.size() > static_cast<std::size_t>(kHistoryLength)) heard_.erase(heard_.begin());
  // The list is rebuilt from heard_ so a corrected last name replaces its line.
  history_->clear();
  for (const THeard& h : heard_) history_->addItem(QString::number(h.Seconds, 'f', 3) + "   " + h.Name);
  history_->scrollToBottom();
}

void TChordFinder::ShowChord(int chord) {
  // chord indexes the library the analysis runs with.
  const tavro::TChordTemplate* t =
      chord >= 0 && chord < static_cast<int>(library_.Chords.size()) ? &library_.Chords[static_cast<std::size_t>(chord)]
                                                                     : nullptr;
  if (!t) {
    name_->clear();
    notes_->clear();
    neck_->SetFingering(std::nullopt);
    return;
  }
  name_->setText(QString::fromStdString(t->Name));
  notes_->setText(PitchClassNames(t->Required | t->Optional));
  tavro::TFingering frets{};
  for (std::size_t s = 0; s < frets.size(); ++s) frets[s] = t->Frets[s];
  neck_->SetFingering(frets);
}

void TChordFinder::ClearHistory() {
  heard_.clear();
  history_->clear();
  // Times of later chords count from this point; events heard before it clamp to 0 in ShowEvent.
  origin_ = heardSeconds_;
}

std::string TChordFinder::HistoryText() const {
  std::string text;
  for (const THeard& h : heard_) {
    char seconds[32];
    // Three decimals match the times shown in the history list.
    std::snprintf(seconds, sizeof seconds, "%.3f", h.Seconds);
    text += seconds;
    text += '\t';
    text += h.Name.toStdString();
    text += "\r\n";
  }
  return text;
}

void TChordFinder::SaveHistory() {
  if (!dialogs_) return;
  const std::optional<QString> chosen = dialogs_->RunSave(saveDialog_);
  if (!chosen) return;
  // The chosen name is kept so the next Save dialog starts with it.
  saveDialog_.FileName = *chosen;
  const tavro::TSaveOutcome saved = tavro::SaveFileBytes(QFile::encodeName(*chosen).toStdString(), HistoryText());
  // The exception leaves the slot with the history unsaved; SaveFileBytes writes all or nothing.
  if (!saved.Ok) throw std::runtime_error("Cannot create file " + chosen->toStdString() + ".  " + saved.Reason);
}

void TChordFinder::Showing() {
  // The library loads here when no capture reset has loaded it yet.
  if (!loaded_) LoadLibrary();
}
