#pragma once
// The help window in place of WinHelp: the program's compiled help (a Qt
// Help .qch) with its contents, keyword index and full-text search on the
// left and the topic on the right, with Back and Forward.
//
// The .qch is registered at run time in a writable collection file of our own
// (a prebuilt .qhc copied elsewhere silently loses its documentation). A
// collection file that cannot be used (garbage, unreadable, refusing the
// registration) is removed and built afresh; where that cannot be done (a
// folder or FIFO of that name, a folder that takes no files), a temporary
// collection serves for the window's life. A help file that is missing or
// cannot be registered, and a topic number that does not exist, are
// reported inside the window itself; nothing is raised.
//
// Created on demand by TQtHelpViewer (platform/QtHelpViewer.h) and used on the
// user-interface thread only. Contents, index and search are filled by Qt's
// help engine in the background, a moment after the window is created.
#include <QUrl>
#include <QWidget>
#include <memory>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTemporaryDir;
class QTextBrowser;

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  // qchPath: the compiled help file (absolute or relative to the working
  // directory). collectionFile: the .qhc to register it in; its folder is
  // made when missing; rebuilt or stood in for when it cannot be used (see
  // above). parent: nullptr for a top-level window.
  THelpWindow(const QString& qchPath, const QString& collectionFile, QWidget* parent = nullptr);
  ~THelpWindow() override;

  // The collection Tavro uses: Tavro.qhc in the user's application data
  // folder (QStandardPaths::AppDataLocation), never next to the program.
  static QString DefaultCollectionFile();

  // Whether the help file was found and registered; when not, ErrorText()
  // says why (and the window shows it).
  bool IsLoaded() const { return errorText_.isEmpty(); }
  QString ErrorText() const { return errorText_; }

  // Each shows and raises the window.
  void ShowContents();    // the Contents tab and the contents topic
  void ShowIndex();       // the Index tab, typing goes to its keyword field
  void ShowSearch();      // the Search tab, typing goes to its query field
  // The topic whose keyword id is identifier ("300", "305", "usinghelp"...);
  // false, with a page saying so, when the help has no such topic.
  bool ShowTopic(const QString& identifier);
  void ShowHelpOnHelp();  // the topic on using this window

  enum class TPane { Contents = 0, Index = 1, Search = 2 };
  TPane CurrentPane() const;
  // The topic shown (a qthelp: URL), or an empty URL for a message page.
  QUrl CurrentUrl() const;
  // The plain text of what the topic pane shows.
  QString CurrentText() const;
  QHelpEngine* Engine() const { return engine_; }

 private:
  // Checks the help file, chooses the collection and registers the help
  // file in it, and makes engine_ on it; errorText_ says what failed.
  void OpenEngine(const QString& collectionFile);
  void OpenUrl(const QUrl& url);
  void ShowMessagePage(const QString& text);
  void SelectPane(TPane pane);
  void Present();

  QHelpEngine* engine_ = nullptr;
  QTabWidget* panes_ = nullptr;
  QLineEdit* indexFilter_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  QUrl currentUrl_;
  QString qchPath_;
  QString namespace_;
  QString errorText_;
  std::unique_ptr<QTemporaryDir> fallbackDir_;  // the temporary collection's folder, when one is used
};
