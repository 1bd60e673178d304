// The floor for start-up: a bare Qt Widgets window that ends once shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(570, 356);
  window.show();
  QTimer::singleShot(0, [] { std::_Exit(0); });
  return application.exec();
}
