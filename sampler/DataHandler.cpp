// The data-notification handler: the hub of the note sampler.
// For every buffer the device returns: the input chart, the analysis, the
// level, for a loud buffer the note lookup, the note box and the fretboard,
// then the hand-back to the device. It does not test Recording
// before analysing: the buffer a stop returns is analysed and shown like any
// other, and its hand-back then fails on the closed device, silently.
// Once the note table has failed in a capture run (FindNote warned), the
// run's later loud buffers skip the lookup and blank the note box, so the
// warning comes once per run instead of after every buffer.
#include <QLineEdit>
#include <QPushButton>

#include "app/MainUnit.h"
#include "platform/Chart.h"
#include "platform/InputChoice.h"
#include "platform/MessageDialog.h"
#include "sampler/AudUnit.h"

void TMain::WaveDataNotify() {
  // No header without a device (failed check at creation): nothing came back.
  if (!WaveHdr || !WaveHdr->Data) return;
  const std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples(WaveHdr->Data, tavro::kSamplesPerBuffer);

  // The chart forgets the last trace and starts at the left edge on
  // the centre line, for every buffer; it is fed and shown while ShowInput.
  TChart* chart = AudioInput ? AudioInput->InputGraph : nullptr;
  if (chart) {
    chart->ClearGraph();
    chart->MoveTo(0.0, 128.0);
    if (ShowInput) {
      for (std::int32_t n = 0; n < tavro::kSamplesPerBuffer; ++n)
        chart->DrawTo(static_cast<double>(n), static_cast<double>(samples[static_cast<std::size_t>(n)]));
      chart->ShowGraph();
    }
  }

  // The buffer's level, transform and peak; a loud buffer is looked up in
  // the note table, shown, and marked on the fretboard when it is open; a
  // quiet one blanks the note box.
  const bool loud = AnalyseBuffer(samples);
  ShowLevel();
  if (loud && !NoteTableFailed) {
    FindNote();
    ShowNote();
    if (ShowFretboard) MarkFingering();
  } else {
    if (NoteBox->text() != QStringLiteral(" ")) NoteBox->setText(QStringLiteral(" "));
  }

  // The buffer goes back to the device; Recording is read now, as a dialog
  // of FindNote may have let the user stop capture meanwhile.
  if (Services().WaveInput->AddBuffer(WaveIn, WaveHdr) != kWaveOk && Recording) {
    Services().Dialogs->ShowMessage(QStringLiteral("There was an error adding a wave buffer.  Check hardware."),
                                    TMsgDlgType::mtError);
    // A chosen device that went away is not reported twice.
    if (Services().InputChoice) Services().InputChoice->LossTold();
    Sample->setText(QStringLiteral("&Sample"));
    StopSampling();
  }
}
