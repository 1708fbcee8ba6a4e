#include "app/Fonts.h"

#include <QFontDatabase>
#include <QString>

int RegisterFonts() {
  int registered = 0;
  for (const char* name : {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"}) {
    const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(name);
    if (QFontDatabase::addApplicationFont(path) >= 0) ++registered;
  }
  return registered;
}
