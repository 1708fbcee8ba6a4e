#pragma once
// The main() of the shell's form tests: the program's own application object
// (TApplication, with its default error box in notify) instead of the plain
// QApplication that QTEST_MAIN makes, the program's fonts, and the staged
// data folder <build>/share/tavro as the working directory, as the program
// runs. The settings file goes to a temporary XDG config folder, so the
// tests never read or write the user's settings.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/Application.h"
#include "app/Fonts.h"

#define TAVRO_APP_TEST_MAIN(TestClass)                                                   \
  int main(int argc, char** argv) {                                                      \
    QTemporaryDir config;                                                                \
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());                                  \
    TApplication app(argc, argv);                                                        \
    app.SetTitle(QStringLiteral("Tavro for Windows"));                                   \
    app.SetHelpFile(QStringLiteral("Tavro.hlp"));                                        \
    RegisterFonts();                                                                     \
    if (!QDir::setCurrent(qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro")) {  \
      qCritical("the staged data folder <build>/share/tavro is missing");                \
      return 1;                                                                          \
    }                                                                                    \
    TestClass test;                                                                      \
    return QTest::qExec(&test, argc, argv);                                              \
  }
