#include "app/MainUnit.h"

#include <QCloseEvent>
#include <QKeyEvent>

TMain* Main = nullptr;
TFretboard* Fretboard = nullptr;
TAboutBox* AboutBox = nullptr;
TAudioInput* AudioInput = nullptr;

TMain::TMain(const TServices& services, QWidget* parent) : QMainWindow(parent), services_(services) {
  setWindowTitle("Control Form");
  FFT1.SetSpectrumSize(1024);
  FFT1.SetWeightingWindow(fwBlackman);
  BuildMenu();
  BuildLayout();
}

TMain::~TMain() = default;

void TMain::BuildLayout() {}
void TMain::BuildMenu() {}

bool TMain::event(QEvent* e) {
  if (e->type() == TWaveEvent::EventType()) {
    switch (static_cast<TWaveEvent*>(e)->kind()) {
      case TWaveEvent::Opened: WaveOpenNotify(); break;
      case TWaveEvent::Data: WaveDataNotify(); break;
      case TWaveEvent::Closed: WaveCloseNotify(); break;
    }
    return true;
  }
  return QMainWindow::event(e);
}

void TMain::closeEvent(QCloseEvent* e) { QMainWindow::closeEvent(e); }
void TMain::keyPressEvent(QKeyEvent* e) { QMainWindow::keyPressEvent(e); }

void TMain::Exit1Click() { close(); }
void TMain::Contents1Click() {}
void TMain::SearchforHelpOn1Click() {}
void TMain::HowtoUseHelp1Click() {}
void TMain::Index1Click() {}
void TMain::About1Click() {}
void TMain::Guide1Click() {}
