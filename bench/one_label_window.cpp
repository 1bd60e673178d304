// The floor for a window with text: a bare Qt Widgets window with one label
// of the window's own caption, in the window's font, the font configuration
// loaded as the window loads it. It ends once shown. Its start-up against the
// bare window's is what any first text costs: fontconfig's configuration, the
// font database, one face opened and one line shaped.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "app/font_configuration.h"
#include "ui/main_window_look.h"

int main(int argc, char** argv) {
  tessaly::app::LoadFontConfiguration();
  QApplication application(argc, argv);
  QWidget window;
  window.resize(570, 356);
  QLabel caption(QString::fromUtf8("原下载页面地址"), &window);
  caption.setFont(tessaly::DesignFont());
  window.show();
  QTimer::singleShot(0, [] { std::_Exit(0); });
  return application.exec();
}
