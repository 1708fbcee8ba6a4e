#pragma once
// The real platform services main() hands to the control form. One object
// owns every adapter for the whole run; Services() lends them out as the
// TServices the form keeps (the form owns none of them).
//
// Adding a service: add its owner below and fill its field in Services().
#include <QString>
#include <memory>

#include "platform/Services.h"

class TQtMessageDialog;
class TQtHelpViewer;
class TQtFileDialogs;
class TPulseWaveInput;
class TMediaBackendFactory;
class TGstInputSources;
class TInputChoice;
class TPulsePreciseCapture;

class TRealServices {
 public:
  // helpFile: the application's help file setting ("Tavro.hlp").
  explicit TRealServices(const QString& helpFile);
  ~TRealServices();
  TRealServices(const TRealServices&) = delete;
  TRealServices& operator=(const TRealServices&) = delete;

  TServices Services() const;

 private:
  std::unique_ptr<TQtMessageDialog> dialogs_;
  std::unique_ptr<TQtHelpViewer> help_;
  std::unique_ptr<TQtFileDialogs> fileDialogs_;
  std::unique_ptr<TPulseWaveInput> waveInput_;  // the sound server's capture source
  std::unique_ptr<TMediaBackendFactory> media_;  // MIDI, files and the default CD drive
  std::unique_ptr<TGstInputSources> inputSources_;  // the server's capture sources
  std::unique_ptr<TInputChoice> inputChoice_;      // the remembered input device
  std::unique_ptr<TPulsePreciseCapture> preciseCapture_;  // the listening windows' one stream
};
