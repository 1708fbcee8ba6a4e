#include <QApplication>

#include "app/MainUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TServices services;
  TMain form(services);
  form.show();
  return app.exec();
}
