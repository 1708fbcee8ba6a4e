/*
 * Creates each platform adapter once, owned through unique_ptr for this object's lifetime, and
 * lends raw pointers to them through Services().
 */
#include "app/RealServices.h"

#include "platform/GstInputSources.h"
#include "platform/PulsePreciseCapture.h"
#include "platform/PulseWaveInput.h"
#include "platform/InputChoice.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtHelpViewer.h"
#include "platform/QtMessageDialog.h"
#include "player/backends/MediaBackendFactory.h"

TRealServices::TRealServices(const QString& helpFile)
    : dialogs_(std::make_unique<TQtMessageDialog>()),
      help_(std::make_unique<TQtHelpViewer>(helpFile)),
      fileDialogs_(std::make_unique<TQtFileDialogs>()),
      waveInput_(std::make_unique<TPulseWaveInput>()),
      media_(std::make_unique<TMediaBackendFactory>()),
      inputSources_(std::make_unique<TGstInputSources>()),
      inputChoice_(std::make_unique<TInputChoice>()),
      preciseCapture_(std::make_unique<TPulsePreciseCapture>()) {}

// Defined here, where the adapter headers are included, because unique_ptr needs complete types to
// delete them.
TRealServices::~TRealServices() = default;

// Builds a fresh TServices on each call; its pointers stay valid only while this object lives, so
// it must outlive whatever keeps them.
TServices TRealServices::Services() const {
  TServices services;
  services.Dialogs = dialogs_.get();
  services.Help = help_.get();
  services.FileDialogs = fileDialogs_.get();
  services.WaveInput = waveInput_.get();
  services.Media = media_.get();
  services.InputSources = inputSources_.get();
  services.InputChoice = inputChoice_.get();
  services.PreciseCapture = preciseCapture_.get();
  return services;
}
