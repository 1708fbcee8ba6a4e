#pragma once
// The application object: the title and help file settings of start-up and
// the default error box for an exception that escapes an event handler.
//
// A std::exception raised by an event handler (a media device that cannot
// open, a malformed number, a file that cannot be created) ends that handler
// and is shown by the default error box, after which the program goes on
// with the next event. The forms run their handlers through RunHandler, which
// catches at the handler's own boundary: Qt's widget and GUI libraries are
// built without exception support, so an exception unwinding through their
// frames would skip their clean-up (leaking guards and strings, leaving
// half-done state). notify() catches what still escapes a handler of the
// toolkit's own widgets, as a last resort. Created first by main().
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QMessageBox;
class QWidget;

// The text the default error box shows for an error's message: the message
// followed by a full stop, unless it already ends in one; an empty message
// stays empty. Called by TApplication::ShowException.
QString ErrorBoxText(const QString& message);

// The default error box for text (not yet shown): caption title, the stop
// symbol, one "OK" button.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text, const QString& title, QWidget* parent = nullptr);

// Shows the default error box for error, modally: through the application
// object when it is a TApplication (its title as caption, or its test sink);
// under any other application object, with that object's name as caption.
void ShowDefaultErrorBox(const std::exception& error);

// Runs one event handler; a std::exception it raises ends it here and is
// shown by the default error box. Used by the forms for every handler they
// connect to a signal, so nothing unwinds through the toolkit.
template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ShowDefaultErrorBox(error);
  }
}

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  // The application's title: the caption of the default error box.
  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }
  // The help file setting, a bare name ("Tavro.hlp"); the help viewer
  // reads the compiled help of the same name (see QtHelpViewer.h).
  QString HelpFile() const { return helpFile_; }
  void SetHelpFile(const QString& helpFile) { helpFile_ = helpFile; }

  // Shows the default error box for error (modal; returns when closed).
  void ShowException(const std::exception& error);

  // Replaces the box by a function that receives the box's text (for tests,
  // which cannot close a modal box); nullptr restores the box.
  using TErrorSink = std::function<void(const QString& text)>;
  void SetErrorSinkForTesting(TErrorSink sink) { sink_ = std::move(sink); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString title_;
  QString helpFile_;
  TErrorSink sink_;
};
