#pragma once
// The "Preferences" dialog (File > Preferences...): the Input Device choice.
// Its list holds "System default" first (the server's default source, the
// default choice), then the server's capture sources by readable name, the
// monitors of outputs last and marked "(monitor)"; two sources with one
// name also show their server names. The list follows hot-plug while the
// dialog is open. A remembered source that is not connected stays listed,
// marked "(not connected)", so opening the dialog never changes the choice;
// so does the source selected in the dialog while it is gone (the server
// drops and re-adds it): it stays selected, marked "(not connected)" until
// it is back, and OK keeps it.
//
// Run modally by TMain::Preferences1Click, which stores the choice on OK.
#include <QDialog>
#include <QHash>
#include <QString>

class IInputSources;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class TPreferences : public QDialog {
  Q_OBJECT

 public:
  // sources: the live list (watched while the dialog exists; not owned);
  // chosen: the remembered source name, "" for the system default.
  TPreferences(IInputSources* sources, const QString& chosen, QWidget* parent = nullptr);
  ~TPreferences() override;

  // The source selected in the list: its server name, "" for the system default.
  QString ChosenSource() const;
  // Selects the entry of source name ("" = System default); false when the
  // list has no such entry.
  bool SelectSource(const QString& name);

  QLabel* InputDeviceLabel = nullptr;  // "&Input Device:"
  QComboBox* InputDevice = nullptr;    // item data: the source name
  QDialogButtonBox* Buttons = nullptr; // OK, Cancel

  static constexpr const char* kSystemDefault = "System default";

 private:
  void Fill();  // rebuilds the list from the sources, keeping the selection
  // An entry for name when the list lacks it: its last text seen, or its
  // server name, with " (not connected)".
  void AddMissing(const QString& name);
  IInputSources* sources_;
  QString chosen_;    // the remembered choice, listed even when not connected
  QString selected_;  // the selection, listed even when not connected
  QHash<QString, QString> texts_;  // the text last shown for each source name
  bool filling_ = false;           // Fill changes the selection, not the user
};
