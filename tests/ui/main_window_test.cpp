#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "ui/main_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using testing::Find;

struct ControlCase {
  std::string_view name;
  const char* kind;
  std::string_view parent;  // empty: the window
  QRect geometry;
  const char* startText;
};

void PrintTo(const ControlCase& row, std::ostream* out) { *out << row.name; }

class WindowLayoutTest : public ::testing::TestWithParam<ControlCase> {
 protected:
  MainWindow window;
};

TEST_P(WindowLayoutTest, ControlStandsWhereTheTableSays) {
  const ControlCase& c = GetParam();
  QWidget* control = Find<QWidget>(window, c.name);
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->inherits(c.kind));
  EXPECT_EQ(control->parentWidget()->objectName(),
            c.parent.empty() ? QString() : testing::QName(c.parent));
  EXPECT_EQ(control->geometry(), c.geometry);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    EXPECT_EQ(label->text(), QString::fromUtf8(c.startText));
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    EXPECT_EQ(button->text(), QString::fromUtf8(c.startText));
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    EXPECT_TRUE(edit->text().isEmpty());
  }
  if (auto* group = qobject_cast<QGroupBox*>(control)) {
    EXPECT_EQ(group->title(), QString::fromUtf8(c.startText));
  }
}

using namespace controls;
const char* const kInstructionsShown =
    "\n 将原下载页面地址填到上面\n 然后点击[获取验证码] 单击或双击验证码图片可更换验证码\n "
    "将验证码填好后 点击[获取地址]\n 获取到地址后 双击相应地址编辑框 自动复制到剪贴板";

INSTANTIATE_TEST_SUITE_P(
    Controls, WindowLayoutTest,
    ::testing::Values(
        ControlCase{kSponsorCheckBox, "QCheckBox", kUpperGroup, {459, 16, 69, 24}, "支持作者"},
        ControlCase{kHomePageLabel, "QLabel", kUpperGroup, {487, 138, 48, 24}, "检查更新"},
        ControlCase{kInfoLabel, "QLabel", kUpperGroup, {193, 49, 335, 80}, kInstructionsShown},
        ControlCase{
            kGetCaptchaButton, "QPushButton", kUpperGroup, {191, 136, 80, 24}, "获取验证码"},
        ControlCase{kCaptchaCaption, "QLabel", kUpperGroup, {276, 136, 67, 24}, "输入验证码:"},
        ControlCase{kCaptchaBox, "QLineEdit", kUpperGroup, {348, 136, 64, 24}, ""},
        ControlCase{kCaptchaPicture, "QLabel", kUpperGroup, {11, 49, 160, 107}, ""},
        ControlCase{kGetAddressButton, "QPushButton", kUpperGroup, {420, 136, 59, 24}, "获取地址"},
        ControlCase{kPageAddressCaption, "QLabel", kUpperGroup, {10, 15, 91, 24}, "原下载页面地址"},
        ControlCase{kPageAddressBox, "QLineEdit", kUpperGroup, {106, 15, 338, 24}, ""},
        ControlCase{kUpperGroup, "QGroupBox", "", {9, 4, 544, 176}, ""},
        ControlCase{kFlashgetBox, "QLineEdit", kAddressGroup, {98, 89, 437, 24}, ""},
        ControlCase{kFlashgetCaption, "QLabel", kAddressGroup, {13, 89, 77, 24}, "快车下载地址"},
        ControlCase{kThunderBox, "QLineEdit", kAddressGroup, {98, 55, 437, 24}, ""},
        ControlCase{kThunderCaption, "QLabel", kAddressGroup, {13, 55, 77, 24}, "迅雷下载地址"},
        ControlCase{kPlainBox, "QLineEdit", kAddressGroup, {98, 20, 437, 24}, ""},
        ControlCase{kPlainCaption, "QLabel", kAddressGroup, {13, 20, 77, 24}, "普通下载地址"},
        ControlCase{kAddressGroup, "QGroupBox", "", {9, 187, 544, 125}, "文件下载地址"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(MainWindow, StartStates) {
  MainWindow window;
  window.ShowCentred();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Tessaly1.1(和广告说再见)___BY:Morvane"));
  EXPECT_EQ(window.frameGeometry().size(), QSize(570, 356));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // the user cannot resize it
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(Find<QPushButton>(window, kGetAddressButton)->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(window, kGetCaptchaButton)->isEnabled());
  EXPECT_TRUE(Find<QCheckBox>(window, kSponsorCheckBox)->isChecked());
  EXPECT_TRUE(Find<QLabel>(window, kCaptchaPicture)->pixmap().isNull());
  EXPECT_EQ(Find<QLabel>(window, kHomePageLabel)->palette().color(QPalette::WindowText),
            QColor(0, 0, 255));
  // Tab stops: the check box, the buttons and the edit boxes; no label or frame.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const bool tabStop = widget->focusPolicy() & Qt::TabFocus;
    const bool shouldBe = widget->inherits("QAbstractButton") || widget->inherits("QLineEdit");
    EXPECT_EQ(tabStop, shouldBe) << widget->objectName().toStdString();
  }
}

TEST(MainWindow, CentredOnTheScreen) {
  MainWindow window;
  window.ShowCentred();
  const QRect screen = window.screen()->geometry();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 570) / 2,
                                                     screen.y() + (screen.height() - 356) / 2));
}

TEST(MainWindow, LongCaptionWrapsInsideTheLabel) {
  MainWindow window;
  window.SetLabelCaption(kInfoLabel, Text(std::string(40, 'w') + " " + std::string(40, 'w')));
  auto* info = Find<QLabel>(window, kInfoLabel);
  EXPECT_TRUE(info->wordWrap());
  EXPECT_EQ(info->alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(info->frameShape(), QFrame::Box);
}

TEST(MainWindow, ShowsItsOwnIcon) {
  MainWindow window;
  const QIcon icon = window.windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.pixmap(64, 64).size(), QSize(64, 64));
}

// What a screen reader hears for each control, read through Qt's accessibility
// interface: the boxes carry the names of the labels beside them.
TEST(MainWindow, EveryControlHasAnAccessibleName) {
  MainWindow window;
  window.show();
  const auto nameOf = [&](std::string_view control) {
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(Find<QWidget>(window, control));
    return face == nullptr ? QString() : face->text(QAccessible::Name);
  };
  const std::pair<std::string_view, const char*> boxes[] = {{kPageAddressBox, "原下载页面地址"},
                                                            {kCaptchaBox, "输入验证码"},
                                                            {kPlainBox, "普通下载地址"},
                                                            {kThunderBox, "迅雷下载地址"},
                                                            {kFlashgetBox, "快车下载地址"}};
  for (const auto& [box, name] : boxes) EXPECT_EQ(nameOf(box), QString::fromUtf8(name)) << box;
  for (std::string_view control :
       {kSponsorCheckBox, kHomePageLabel, kInfoLabel, kGetCaptchaButton, kCaptchaCaption,
        kCaptchaPicture, kGetAddressButton, kPageAddressCaption, kUpperGroup, kFlashgetCaption,
        kThunderCaption, kPlainCaption, kAddressGroup})
    EXPECT_FALSE(nameOf(control).isEmpty()) << control;
}

}  // namespace
}  // namespace tessaly
