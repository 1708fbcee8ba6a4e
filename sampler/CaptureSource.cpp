// The input device the note sampler's capture records from, and the
// restart of a running capture when the choice changes (Preferences).
//
// On failure (docs/decisions.md): a chosen device that the sound server does
// not have is replaced by the server's default, with one warning until the
// device is seen again; after a lost capture (the device unplugged) the
// error already told the user, so the fallback is silent. A server that does
// not answer the question leaves the choice to the default, and the open
// that follows reports the server. The Tuner window shares the choice and
// its one warning (TInputChoice::Resolve).
#include "app/MainUnit.h"
#include "platform/InputChoice.h"
#include "platform/InputSources.h"
#include "platform/MessageDialog.h"

std::string TMain::CaptureSource() {
  TInputChoice* choice = Services().InputChoice;
  IInputSources* sources = Services().InputSources;
  if (!choice || !sources || choice->SourceName().isEmpty()) return {};
  const TInputChoice::TResolved resolved = choice->Resolve(sources->Query(kSourceQueryMs));
  if (resolved.Warn) Services().Dialogs->ShowMessage(TInputChoice::GoneText(), TMsgDlgType::mtWarning);
  return resolved.Source.toStdString();
}

void TMain::InputChoiceChanged() {
  // StartSampling stops the running capture, handles its last
  // notifications while off, and starts on the new choice; the caption
  // stays "STOP" and nothing else of the sampler changes.
  if (Recording) StartSampling();
}
