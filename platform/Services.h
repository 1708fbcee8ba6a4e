#pragma once

class IWaveInput;
class IMessageDialog;
class IHelpViewer;
class IFileDialogs;
class IMediaBackendFactory;
class IInputSources;
class TInputChoice;
class IPreciseCapture;

// The platform services handed to the control form at creation. main()
// hands the real adapters; tests hand recorders and scripted devices that
// implement the same interfaces. None is owned by the form.
struct TServices {
  IWaveInput* WaveInput = nullptr;
  IMessageDialog* Dialogs = nullptr;
  IHelpViewer* Help = nullptr;
  IFileDialogs* FileDialogs = nullptr;
  IMediaBackendFactory* Media = nullptr;
  // The sound server's capture sources and the user's choice among them
  // (Preferences > Input Device). Every capture follows InputChoice: the
  // note sampler's and the Tuner window's. Without them (nullptr) captures
  // use the server's default source and Preferences does nothing.
  IInputSources* InputSources = nullptr;
  TInputChoice* InputChoice = nullptr;
  // The precise capture (mono float at the source's own rate) that the
  // listening windows share (platform/SharedCapture.h); null: they hear
  // nothing.
  IPreciseCapture* PreciseCapture = nullptr;
};
