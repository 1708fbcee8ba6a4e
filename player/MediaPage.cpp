// The media player page: File > Open MIDI/AVI, File > Open CD and
// the one-second progress tick. The bar's own buttons do the playing; these
// handlers load media and report progress.
#include <QLineEdit>
#include <QTimer>

#include "app/MainUnit.h"
#include "platform/Gauge.h"
#include "player/MediaPlayer.h"
#include "player/CdStatus.h"

namespace {

// The gauge's range holds lengths up to 2^31 - 1 (ms: about 24 days).
int GaugeValue(std::uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(v); }

}  // namespace

void TMain::Open1Click() {
  Gauge2->setVisible(true);
  Edit1->clear();
  if (const std::optional<QString> chosen = Services().FileDialogs->RunOpen(OpenDialog1)) {
    OpenDialog1.FileName = *chosen;
    MediaPlayer1->SetFileName(*chosen);
    MediaPlayer1->SetDeviceType(dtAutoSelect);
    MediaPlayer1->SetShareable(false);
    Edit1->setText(QStringLiteral("Loaded ") + *chosen);
  }
  // Opened whether or not a file was chosen: a cancelled dialog opens again
  // whatever the settings name. A failed open raises to the error box.
  MediaPlayer1->Open();
  if (MediaPlayer1->Error() != 0) {
    Edit1->setText(QStringLiteral("Cannot Open"));
    return;
  }
  Gauge2->SetMaxValue(GaugeValue(MediaPlayer1->Length()));
  Gauge2->SetProgress(0);
  if (!Timer1->isActive()) Timer1->start();
  MediaPlayer1->SetFrames(1);
  MediaPlayer1->Step();
}

void TMain::OpenCD1Click() {
  Gauge2->setVisible(false);
  MediaPlayer1->SetFileName(QString());
  MediaPlayer1->SetDeviceType(dtCDAudio);
  MediaPlayer1->SetShareable(true);
  MediaPlayer1->Open();
  if (MediaPlayer1->Error() != 0) {
    Edit1->setText(QStringLiteral("Cannot Open - No CD?"));
    return;
  }
  Gauge2->SetMaxValue(GaugeValue(MediaPlayer1->Length()));
  Gauge2->SetProgress(0);
  if (!Timer1->isActive()) Timer1->start();
}

void TMain::Timer1Timer() {
  if (MediaPlayer1->DeviceType() != dtCDAudio) {
    Gauge2->SetProgress(GaugeValue(MediaPlayer1->Position()));
    return;
  }
  // After a failed CD load nothing is open, and asking for the number of
  // tracks would raise at every tick; there is no CD to report.
  if (!MediaPlayer1->IsOpen()) {
    Edit1->setText(QString::fromLatin1(tavro::kNoCdText));
    return;
  }
  const std::uint32_t position = MediaPlayer1->Position();  // read once
  const std::uint32_t tracks = tavro::CdPositionMeansNoDisc(position) ? 0 : MediaPlayer1->Tracks();
  Edit1->setText(QString::fromStdString(tavro::CdStatusText(position, tracks)));
}
