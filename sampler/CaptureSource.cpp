// The input device the note sampler's capture records from, and the
// restart of a running capture when the choice changes (Preferences).
//
// On failure (docs/decisions.md): a chosen device that the sound server does
// not have is replaced by the server's default, with one warning until the
// device is seen again; after a lost capture (the device unplugged) the
// error already told the user, so the fallback is silent. A server that does
// not answer the question leaves the choice to the default, and the open
// that follows reports the server.
#include "app/MainUnit.h"
#include "platform/InputChoice.h"
#include "platform/InputSources.h"
#include "platform/MessageDialog.h"

namespace {

constexpr const char* kInputGone = "The chosen input device is not connected.  Using the system default.";

// How long the server may take to list its sources (as the device check).
constexpr int kSourceQueryMs = 3000;

}  // namespace

std::string TMain::CaptureSource() {
  const TInputChoice* choice = Services().InputChoice;
  IInputSources* sources = Services().InputSources;
  if (!choice || !sources || choice->SourceName().isEmpty()) return {};
  const QString chosen = choice->SourceName();
  const auto present = sources->Query(kSourceQueryMs);
  if (!present) return {};
  for (const TInputSource& s : *present) {
    if (s.Name == chosen) {
      InputLossTold = false;
      return chosen.toStdString();
    }
  }
  if (!InputLossTold) {
    InputLossTold = true;
    Services().Dialogs->ShowMessage(QString::fromLatin1(kInputGone), TMsgDlgType::mtWarning);
  }
  return {};
}

void TMain::InputChoiceChanged() {
  InputLossTold = false;
  // StartSampling stops the running capture, handles its last
  // notifications while off, and starts on the new choice; the caption
  // stays "STOP" and nothing else of the sampler changes.
  if (Recording) StartSampling();
}
