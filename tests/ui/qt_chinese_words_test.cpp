// Qt's own words in the window are Chinese like the rest: the standard entries
// of an address box's right-click menu come from Qt's zh_CN translation, which
// the program installs at start-up. And the fixed-size window offers no
// maximise button.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "app/qt_translation.h"
#include "ui/main_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

std::vector<std::string> EntryTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts.push_back(action->text().toStdString());
  return texts;
}

TEST(QtChineseWords, AddressMenusStandardEntriesAreChinese) {
  ASSERT_TRUE(app::InstallQtChineseTranslation(*QCoreApplication::instance()))
      << "qtbase_zh_CN.qm is not installed (Debian package qt6-translations-l10n)";
  MainWindow window;
  for (const std::string_view box : {controls::kPageAddressBox, controls::kPlainBox,
                                     controls::kThunderBox, controls::kFlashgetBox}) {
    SCOPED_TRACE(std::string(box));
    const std::unique_ptr<QMenu> menu(window.AddressMenu(box));
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> texts = EntryTexts(*menu);
    // The strings of qtbase_zh_CN.qm (Qt 6.4), the shortcut after a tab.
    const std::vector<std::string> standard = {"撤消(&U)\tCtrl+Z", "重做(&R)\tCtrl+Y",
                                               "剪切(&T)\tCtrl+X", "复制(&C)\tCtrl+C",
                                               "粘贴(&P)\tCtrl+V", "删除",
                                               "全选\tCtrl+A"};
    ASSERT_GE(texts.size(), standard.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + standard.size()), standard);
  }
}

TEST(QtChineseWords, FixedWindowHasNoMaximiseButton) {
  MainWindow window;
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

}  // namespace
}  // namespace tessaly
