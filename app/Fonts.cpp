#include "app/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

int RegisterFonts() {
  // "MS Sans Serif" has bitmap strikes only (13, 16 and 20 pixels), and Qt
  // draws bitmap glyphs unscaled at a device pixel ratio above 1 while it
  // places them at scaled advances, which spreads the letters apart. So on
  // such screens the family is left unregistered and stands for Tahoma, the
  // scalable face of about its widths.
  const bool scaled = qGuiApp && qGuiApp->devicePixelRatio() != 1.0;
  int registered = 0;
  QStringList files = {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")};
  if (!scaled) files.prepend(QStringLiteral("ms_sans_serif.ttf"));
  for (const QString& name : files) {
    const QString path = QStringLiteral("/usr/share/wine/fonts/") + name;
    if (QFontDatabase::addApplicationFont(path) >= 0) ++registered;
  }
  if (scaled) QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
  return registered;
}
