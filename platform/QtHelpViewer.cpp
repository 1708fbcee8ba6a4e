/*
 * Maps the help file setting to a .qch file of the same name in the same folder, and carries out
 * each help command on one help window made at first use.
 */
#include "platform/QtHelpViewer.h"

#include <QDir>
#include <QFileInfo>

#include "platform/HelpWindow.h"

// completeBaseName drops only the last suffix, so "a.b.hlp" becomes "a.b.qch", and a relative name
// is resolved against the working directory.
QString CompiledHelpFile(const QString& helpFile) {
  const QFileInfo info(helpFile);
  const QString name = info.completeBaseName() + QStringLiteral(".qch");
  return QFileInfo(info.dir(), name).absoluteFilePath();
}

TQtHelpViewer::TQtHelpViewer(const QString& helpFile, const QString& collectionFile)
    : qchPath_(CompiledHelpFile(helpFile)),
      collectionFile_(collectionFile.isEmpty() ? THelpWindow::DefaultCollectionFile() : collectionFile) {}

TQtHelpViewer::~TQtHelpViewer() = default;

void TQtHelpViewer::HelpCommand(THelpCommand command, std::int64_t data) {
  // The window is made once and kept for all later commands.
  if (!window_) window_ = std::make_unique<THelpWindow>(qchPath_, collectionFile_);
  switch (command) {
    case hcContents: window_->ShowContents(); break;
    case hcFinder: window_->ShowIndex(); break;
    case hcPartialKey: window_->ShowSearch(); break;
    // The topic number becomes its decimal text, so 42 opens keyword id "42".
    case hcContext: window_->ShowTopic(QString::number(data)); break;
    case hcHelpOnHelp: window_->ShowHelpOnHelp(); break;
  }
}
