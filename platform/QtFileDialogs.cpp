/*
 * Turns the forms' filter strings into Qt name filters and runs Qt's non-native file dialog to
 * open or save a file. RunOpen and RunSave each build a dialog, set its filters and either a start
 * folder or a given file name, then pass it to Run. Run executes the dialog modally and stores the
 * chosen file's folder in lastOpenFolder_ or lastSaveFolder_, so the open and save dialogs each
 * remember their own folder.
 */
#include "platform/QtFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts are taken as name/pattern pairs, and i + 1 < size drops a trailing name that has no
  // pattern: "A|*.a|B" splits into three parts, and only i = 0 runs.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks;
    for (const QString& raw : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // Windows' "*.*" matches every name, also one without a dot.
      const QString mask = raw.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : raw.trimmed();
      // A case that repeats an earlier one is skipped, so "*.MID" gives "*.MID *.mid" and "*"
      // gives just "*".
      for (const QString& m : {mask, mask.toUpper(), mask.toLower()}) {
        if (!m.isEmpty() && !masks.contains(m)) masks << m;
      }
    }
    result << QStringLiteral("%1 (%2)").arg(parts[i], masks.join(QLatin1Char(' ')));
  }
  return result;
}

namespace {
std::optional<QString> Run(QFileDialog& dialog, QString& lastFolder) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // A cancelled dialog, or one accepted with no file, gives nullopt and leaves the remembered
  // folder as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  lastFolder = QFileInfo(chosen).absolutePath();
  return chosen;
}

QString StartFolder(const QString& lastFolder) {
  return lastFolder.isEmpty() ? QDir::homePath() : lastFolder;
}
}  // namespace

QString TQtFileDialogs::OpenStartFolder() const { return StartFolder(lastOpenFolder_); }
QString TQtFileDialogs::SaveStartFolder() const { return StartFolder(lastSaveFolder_); }

std::optional<QString> TQtFileDialogs::RunOpen(const TOpenDialog& settings) {
  QFileDialog dialog(parent_, QStringLiteral("Open"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = QtNameFilters(settings.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1, and an index out of range falls back to the first entry:
    // FilterIndex 3 with two filters gives index 2, which is not below 2, so entry 0 is selected.
    const int index = settings.FilterIndex - 1;
    dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
  }
  // A given file name is selected as it is, and the remembered folder is not applied.
  if (settings.FileName.isEmpty()) {
    dialog.setDirectory(OpenStartFolder());
  } else {
    dialog.selectFile(settings.FileName);
  }
  return Run(dialog, lastOpenFolder_);
}

std::optional<QString> TQtFileDialogs::RunSave(const TSaveDialog& settings) {
  QFileDialog dialog(parent_, QStringLiteral("Save As"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = QtNameFilters(settings.Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (settings.FileName.isEmpty()) {
    dialog.setDirectory(SaveStartFolder());
  } else {
    dialog.selectFile(settings.FileName);
  }
  return Run(dialog, lastSaveFolder_);
}
