// The control form's frame: its components, places, captions,
// hints, fonts, colours, focus order and help contexts; the menu; the
// connections of every control to its handler; the handlers of File > Exit,
// the Help menu, F1 and About. The other handlers live in their rooms (see
// MainUnit.h).
#include "app/MainUnit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/AbUnit.h"
#include "app/Application.h"
#include "app/Preferences.h"
#include "platform/InputChoice.h"
#include "platform/Gauge.h"
#include "platform/MessageDialog.h"
#include "platform/OuterSize.h"
#include "platform/Settings.h"
#include "platform/HelpCommand.h"
#include "player/MediaPlayer.h"
#include "sampler/NoteText.h"

TMain* Main = nullptr;
TFretboard* Fretboard = nullptr;
TAboutBox* AboutBox = nullptr;
TAudioInput* AudioInput = nullptr;

namespace {

// Delphi's named colours used by the design.
const QColor kClGreen(0, 128, 0);
const QColor kClTeal(0, 128, 128);
const QColor kClLime(0, 255, 0);

QFont PixelFont(const QString& family, int pixels, bool bold = false, bool italic = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

template <typename W>
W* Place(W* widget, const char* name, QRect place, const char* hint) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(place);
  widget->setToolTip(QLatin1String(hint));
  return widget;
}

QPushButton* MakeButton(QWidget* page, const char* name, const char* caption, QRect place, const char* hint) {
  auto* button = Place(new QPushButton(QLatin1String(caption), page), name, place, hint);
  button->setAutoDefault(false);
  return button;
}

// The slot that runs one of the form's handlers: an error it raises ends it
// and goes to the default error box, never into the toolkit's frames.
auto Slot(TMain* form, void (TMain::*handler)()) {
  return [form, handler] { RunHandler([form, handler] { (form->*handler)(); }); };
}

QWidget* MakePage(QTabWidget* pages, const char* name, const char* caption, int helpContext) {
  auto* page = new QWidget(pages);
  page->setObjectName(QLatin1String(name));
  page->setProperty(TMain::kHelpContextProperty, helpContext);
  pages->addTab(page, QLatin1String(caption));
  return page;
}

}  // namespace

TMain::TMain(const TServices& services, QWidget* parent) : QMainWindow(parent), services_(services) {
  // The unit's routines reach the form through Main, also from FormCreate.
  Main = this;
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(QStringLiteral("Control Form"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);
  setPalette(black);

  // Non-visual components, as loaded from the design.
  OpenDialog1.Filter = QStringLiteral("MIDI Files|*.MID|AVI Files|*.AVI|All Files|*.*");
  OpenDialog1.FilterIndex = 1;
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, Slot(this, &TMain::Timer1Timer));
  FFT1.SetSpectrumSize(1024);
  FFT1.SetWeightingWindow(fwBlackman);

  BuildMenu();
  BuildLayout();

  // The designed outer size 299 x 245 holds, in the form library's frame,
  // a client area of 291 x 199 for the page control below the menu bar. So
  // the page control has that size where there is no frame; once the window
  // manager has framed the window, the outer size becomes 299 x 245.
  move(40, 104);
  resize(291, 199 + MainMenu1->sizeHint().height());
  TOuterSize::Keep(this, QSize(299, 245));

  FormCreate();

  // Every change of the input device choice reaches capture.
  if (services_.InputChoice)
    connect(services_.InputChoice, &TInputChoice::Changed, this, Slot(this, &TMain::InputChoiceChanged));

  // Settings problems found before the form existed (reading the input
  // choice at start) and later ones.
  connect(&tavro_settings::Notices(), &tavro_settings::TNotices::Problem, this, &TMain::SettingsProblem,
          Qt::QueuedConnection);
  for (const QString& text : tavro_settings::Notices().TakePending())
    QMetaObject::invokeMethod(this, [this, text] { SettingsProblem(text); }, Qt::QueuedConnection);

  // Connected after FormCreate, which fills the list: filling it is not a
  // change by the user, as in the form library (Items.Add fires no OnChange).
  // Every change of the text, typed or chosen from the list, calls
  // ComboBox1Change once: choosing an item changes the edit text before the
  // index, so the index signal only reports a choice whose text was already
  // in the field.
  connect(ComboBox1, &QComboBox::editTextChanged, this, [this] {
    comboIndexSeen_ = ComboBox1->currentIndex();
    RunHandler([this] { ComboBox1Change(); });
  });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index == comboIndexSeen_) return;
    comboIndexSeen_ = index;
    RunHandler([this] { ComboBox1Change(); });
  });
  comboIndexSeen_ = ComboBox1->currentIndex();
}

TMain::~TMain() {
  FormDestroy();
  if (Main == this) Main = nullptr;
}

void TMain::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The menu bar is drawn by the program in every desktop, as designed.
  MainMenu1->setNativeMenuBar(false);

  auto menu = [this](const char* name, const char* caption) {
    QMenu* m = MainMenu1->addMenu(QLatin1String(caption));
    m->setObjectName(QLatin1String(name));
    return m;
  };
  auto item = [this](QMenu* m, const char* name, const char* caption, void (TMain::*handler)()) {
    QAction* a = m->addAction(QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    if (handler) connect(a, &QAction::triggered, this, Slot(this, handler));
    return a;
  };

  File1 = menu("File1", "&File");
  Open1 = item(File1, "Open1", "Open &MIDI/AVI", &TMain::Open1Click);
  OpenCD1 = item(File1, "OpenCD1", "Open &CD", &TMain::OpenCD1Click);
  N1 = File1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Preferences1 = item(File1, "Preferences1", "&Preferences...", &TMain::Preferences1Click);
  Exit1 = item(File1, "Exit1", "E&xit", &TMain::Exit1Click);

  View1 = menu("View1", "View");
  ShowInput1 = item(View1, "ShowInput1", "&Show Input", &TMain::ShowInput1Click);
  Frestboard1 = item(View1, "Frestboard1", "&Fretboard", &TMain::Fretboard1Click);
  Tuner1 = item(View1, "Tuner1", "&Tuner", &TMain::Tuner1Click);
  Tuner1->setCheckable(true);
  Tuner1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  ChordFinder1 = item(View1, "ChordFinder1", "&Chord Finder", &TMain::ChordFinder1Click);
  ChordFinder1->setCheckable(true);
  ChordFinder1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));

  Help1 = menu("Help1", "&Help");
  Contents1 = item(Help1, "Contents1", "&Contents", &TMain::Contents1Click);
  Index1 = item(Help1, "Index1", "&Index", &TMain::Index1Click);
  Procedures1 = item(Help1, "Procedures1", "&Procedures", nullptr);  // does nothing
  SearchforHelpOn1 = item(Help1, "SearchforHelpOn1", "&Search for Help On...", &TMain::SearchforHelpOn1Click);
  Guide1 = item(Help1, "Guide1", "&Guided Tour", &TMain::Guide1Click);
  HowtoUseHelp1 = item(Help1, "HowtoUseHelp1", "&How to Use Help", &TMain::HowtoUseHelp1Click);
  About1 = item(Help1, "About1", "&About...", &TMain::About1Click);
}

void TMain::BuildLayout() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  setCentralWidget(PageControl1);

  // --- Note Sampler ---
  NoteSampler = MakePage(PageControl1, "NoteSampler", "Note Sampler", 305);
  NoteBox = Place(new QLineEdit(QStringLiteral("Note"), NoteSampler), "NoteBox", {8, 8, 75, 46},
                  "This shows the sampled note.");
  NoteBox->setReadOnly(true);
  NoteBox->setFont(PixelFont(QStringLiteral("Comic Sans MS"), 27, true, true));
  Sample = MakeButton(NoteSampler, "Sample", "&Sample", {8, 56, 75, 21}, "Click to toggle sampling on and off.");
  Button1 = MakeButton(NoteSampler, "Button1", "&Clear", {8, 83, 75, 21}, "Click to clear the sampled notes.");
  WriteB = MakeButton(NoteSampler, "WriteB", "&Write to Text", {8, 109, 75, 21},
                      "Click to toggle writing of sampled notes.");
  Button2 = MakeButton(NoteSampler, "Button2", "S&ave to File", {8, 136, 75, 21},
                       "Click to save the sampled notes to a text file.");
  Memo1 = Place(new QPlainTextEdit(NoteSampler), "Memo1", {96, 8, 145, 149}, "These are recorded sampled notes.");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText(QString::fromLatin1(tavro::kNotesHeader.data(), tavro::kNotesHeader.size()));
  Gauge1 = Place(new TGauge(NoteSampler), "Gauge1", {256, 8, 17, 149}, "Input level");
  Gauge1->SetKind(TGaugeKind::gkVerticalBar);
  Gauge1->SetShowText(false);
  Gauge1->SetForeColor(kClGreen);
  Gauge1->SetBackColor(kClTeal);
  Gauge1->SetMinValue(0);
  Gauge1->SetMaxValue(100);
  Gauge1->SetProgress(0);
  QWidget::setTabOrder(Memo1, NoteBox);
  QWidget::setTabOrder(NoteBox, Sample);
  QWidget::setTabOrder(Sample, WriteB);
  QWidget::setTabOrder(WriteB, Button1);
  QWidget::setTabOrder(Button1, Button2);
  connect(Sample, &QPushButton::clicked, this, Slot(this, &TMain::SampleClick));
  connect(Button1, &QPushButton::clicked, this, Slot(this, &TMain::ClearTab));
  connect(WriteB, &QPushButton::clicked, this, Slot(this, &TMain::WriteBClick));
  connect(Button2, &QPushButton::clicked, this, Slot(this, &TMain::Button2Click));

  // --- Media Player ---
  FilePlayer = MakePage(PageControl1, "FilePlayer", "Media Player", 310);
  MediaPlayer1 = new TMediaPlayer(services_.Media, FilePlayer);
  // A button's error (a device that fails to play, say) is shown like any
  // other handler's.
  MediaPlayer1->SetErrorSink([](const std::exception& error) { ShowDefaultErrorBox(error); });
  // Its width is the bar's own minimum for its visible buttons.
  const QSize barHint = MediaPlayer1->sizeHint();
  Place(MediaPlayer1, "MediaPlayer1", {64, 32, barHint.isValid() ? barHint.width() : 169, 30},
        "Controls the loaded media.");
  Edit1 = Place(new QLineEdit(FilePlayer), "Edit1", {8, 80, 265, 21}, "Status of the media player.");
  Edit1->setReadOnly(true);
  Edit1->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
  QPalette status = Edit1->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    status.setColor(group, QPalette::Base, Qt::black);
    status.setColor(group, QPalette::Text, kClLime);
  }
  Edit1->setPalette(status);
  Gauge2 = Place(new TGauge(FilePlayer), "Gauge2", {8, 116, 265, 17}, "Progress indicator.");
  Gauge2->SetKind(TGaugeKind::gkHorizontalBar);
  Gauge2->SetShowText(true);
  Gauge2->SetForeColor(kClTeal);
  Gauge2->SetBackColor(Qt::white);
  Gauge2->SetMinValue(0);
  Gauge2->SetMaxValue(100);
  Gauge2->SetProgress(0);
  QWidget::setTabOrder(MediaPlayer1, Edit1);

  // --- Chord Reference ---
  ChordRef = MakePage(PageControl1, "ChordRef", "Chord Reference", 315);
  ComboBox1 = new QComboBox(ChordRef);
  ComboBox1->setEditable(true);
  // As designed: what is typed is not added to the list, and nothing is
  // completed while typing.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);
  ComboBox1->setEditText(QStringLiteral("Chord List"));
  Place(ComboBox1, "ComboBox1", {88, 56, 105, ComboBox1->sizeHint().height()},
        "Shows fingering positions for chords.");

  PageControl1->setCurrentWidget(NoteSampler);
}

int TMain::HelpContextOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const int context = w->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

bool TMain::event(QEvent* e) {
  if (e->type() == TWaveEvent::EventType()) {
    const TWaveEvent::Kind kind = static_cast<TWaveEvent*>(e)->kind();
    RunHandler([this, kind] {
      switch (kind) {
        case TWaveEvent::Opened: WaveOpenNotify(); break;
        case TWaveEvent::Data: WaveDataNotify(); break;
        case TWaveEvent::Closed: WaveCloseNotify(); break;
      }
    });
    return true;
  }
  return QMainWindow::event(e);
}

void TMain::closeEvent(QCloseEvent* e) {
  QMainWindow::closeEvent(e);
  if (e->isAccepted()) emit Closed();
}

// F1 reaches the form when the focused control leaves the key unhandled
// (edits, buttons, lists and the tab bar all do).
void TMain::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    const int context = HelpContextOf(focusWidget());
    if (context != 0 && services_.Help) services_.Help->HelpCommand(hcContext, context);
    e->accept();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void TMain::Exit1Click() { close(); }

void TMain::Contents1Click() {
  if (services_.Help) services_.Help->HelpCommand(hcContents, 0);
}
void TMain::Index1Click() {
  if (services_.Help) services_.Help->HelpCommand(hcFinder, 0);
}
void TMain::SearchforHelpOn1Click() {
  if (services_.Help) services_.Help->HelpCommand(hcPartialKey, 0);
}
void TMain::Guide1Click() {
  if (services_.Help) services_.Help->HelpCommand(hcContext, 300);
}
void TMain::HowtoUseHelp1Click() {
  if (services_.Help) services_.Help->HelpCommand(hcHelpOnHelp, 0);
}

void TMain::Preferences1Click() {
  if (!services_.InputSources || !services_.InputChoice) return;
  TPreferences dialog(services_.InputSources, services_.InputChoice->SourceName(), this);
  if (dialog.exec() == QDialog::Accepted) services_.InputChoice->SetSourceName(dialog.ChosenSource());
}

void TMain::ShowError(const char* text) const {
  services_.Dialogs->ShowMessage(QString::fromLatin1(text), TMsgDlgType::mtError);
}

void TMain::SettingsProblem(const QString& text) {
  if (services_.Dialogs) services_.Dialogs->ShowMessage(text, TMsgDlgType::mtWarning);
}

void TMain::About1Click() {
  if (AboutBox) AboutBox->exec();  // the result is ignored
}
