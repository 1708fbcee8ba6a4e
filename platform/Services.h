#pragma once

class IWaveInput;
class IMessageDialog;
class IHelpViewer;
class IFileDialogs;
class IMediaBackendFactory;

// The platform services handed to the control form at creation. main()
// hands the real adapters; tests hand recorders and scripted devices that
// implement the same interfaces. None is owned by the form.
struct TServices {
  IWaveInput* WaveInput = nullptr;
  IMessageDialog* Dialogs = nullptr;
  IHelpViewer* Help = nullptr;
  IFileDialogs* FileDialogs = nullptr;
  IMediaBackendFactory* Media = nullptr;
};
