#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "tests/ui/ui_test_support.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "ui/main_window.h"
#include "ui/main_window_look.h"
#include "ui/wrapping_label.h"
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
  auto* homePage = Find<QLabel>(window, kHomePageLabel);
  EXPECT_EQ(homePage->palette().color(homePage->foregroundRole()),
            window.palette().color(QPalette::Link));
  // Tab stops: the check box, the buttons, the edit boxes and the home-page
  // link; no other label, no frame.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const bool tabStop = widget->focusPolicy() & Qt::TabFocus;
    const bool shouldBe =
        widget->inherits("QAbstractButton") || widget->inherits("QLineEdit") || widget == homePage;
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

// A copied address is one word to Qt's word wrap, which would run it past
// the label's right edge. The label wraps it anywhere, smaller where it must,
// so the whole address stands inside the frame; its text stays the caption.
TEST(MainWindow, CopyMessageShowsTheWholeLongAddressInsideTheLabel) {
  MainWindow window;
  const std::string address = "http://127.0.0.1:8765/down/" + std::string(90, 'a') + "/" +
                              std::string(90, 'b') + "/file.zip?token=" + std::string(60, 'c');
  window.SetLabelCaption(kInfoLabel, ConcatText(GbkLiteral("已经成功复制普通地址\r\n"), Text(address)));
  auto* info = Find<QLabel>(window, kInfoLabel);
  EXPECT_EQ(info->text(), QString::fromUtf8("已经成功复制普通地址\n") + QString::fromStdString(address));
  const QRectF area = info->contentsRect();
  const QTextOption option = WrappingOption(info->alignment());
  QImage canvas(info->size(), QImage::Format_RGB32);
  QPainter painter(&canvas);
  // The fault: at word boundaries alone the address is wider than the label.
  painter.setFont(info->font());
  QTextOption wordsOnly = option;
  wordsOnly.setWrapMode(QTextOption::WordWrap);
  ASSERT_GT(painter.boundingRect(area, info->text(), wordsOnly).width(), area.width());
  painter.setFont(FittingFont(painter, info->font(), area, info->text(), option));
  const QRectF needed = painter.boundingRect(area, info->text(), option);
  EXPECT_LE(needed.width(), area.width());
  EXPECT_LE(needed.height(), area.height());
  // A short caption keeps the window's font.
  EXPECT_EQ(QFontInfo(FittingFont(painter, info->font(), area, QStringLiteral("short"), option))
                .pixelSize(),
            QFontInfo(info->font()).pixelSize());
}

// The fitted font is kept between redraws: a caption that changes, or a label
// that is resized, is drawn as a label that never showed another.
TEST(MainWindow, InfoLabelDrawsEachCaptionAsAFreshLabelWould) {
  // Long enough to be drawn smaller.
  const std::string longCaption = "http://127.0.0.1:8765/down/" + std::string(400, 'a');
  const auto drawn = [](MainWindow& window) {
    return Find<QLabel>(window, kInfoLabel)->grab().toImage();
  };
  const auto freshly = [&](const std::string& caption) {
    MainWindow fresh;
    fresh.SetLabelCaption(kInfoLabel, Text(caption));
    return drawn(fresh);
  };
  MainWindow window;
  for (const std::string& caption : {longCaption, std::string("short"), longCaption}) {
    window.SetLabelCaption(kInfoLabel, Text(caption));
    EXPECT_EQ(drawn(window), freshly(caption)) << caption;
  }
  // Drawn smaller at half the height, then as before at the full one.
  const std::string midCaption = "http://127.0.0.1:8765/down/" + std::string(150, 'a');
  window.SetLabelCaption(kInfoLabel, Text(midCaption));
  auto* info = Find<QLabel>(window, kInfoLabel);
  const QSize full = info->size();
  info->resize(full.width(), full.height() / 2);
  EXPECT_NE(drawn(window).copy(QRect(QPoint(0, 0), info->size())),
            freshly(midCaption).copy(QRect(QPoint(0, 0), info->size())));
  info->resize(full);
  EXPECT_EQ(drawn(window), freshly(midCaption));
}

TEST(MainWindow, ShowsItsOwnIcon) {
  MainWindow window;
  const QIcon icon = window.windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.pixmap(64, 64).size(), QSize(64, 64));
  // Built in as pixels: those of the picture the desktop entry names.
  const QImage picture(QStringLiteral(TESSALY_TEST_DATA_DIR "/../data/io.github.tessaly.Tessaly-64.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(icon.pixmap(64, 64).toImage(), QPixmap::fromImage(picture).toImage());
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

// Records the events the window reports.
struct RecordedEvents : WindowEvents {
  void OnCreated() override {}
  void OnGetCaptcha() override { ++getCaptcha; }
  void OnGetAddress() override { ++getAddress; }
  void OnCopyAddress(std::string_view) override {}
  void OnOpenHomePage() override { ++homePage; }
  void OnClosing() override {}
  int getCaptcha = 0;
  int getAddress = 0;
  int homePage = 0;
};

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.SetEvents(&events);
    window.ShowCentred();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  template <typename Widget>
  Widget* Control(std::string_view name) {
    return Find<Widget>(window, name);
  }
  MainWindow window;
  RecordedEvents events;
};

TEST_F(KeyboardTest, EnterInThePageBoxAsksForACaptchaInEitherButtonState) {
  auto* page = Control<QLineEdit>(kPageAddressBox);
  page->setFocus();
  QTest::keyClick(page, Qt::Key_Return);
  window.SetButtonDisabled(kGetCaptchaButton, true);
  QTest::keyClick(page, Qt::Key_Enter);  // the keypad's
  QTest::keyClick(page, Qt::Key_A);
  EXPECT_EQ(events.getCaptcha, 2);
  EXPECT_EQ(events.getAddress, 0);
}

TEST_F(KeyboardTest, F5AsksForANewCaptchaWhereverTheFocusIs) {
  int expected = 0;
  for (std::string_view control : {kPageAddressBox, kCaptchaBox, kPlainBox, kGetCaptchaButton,
                                   kSponsorCheckBox, kHomePageLabel}) {
    Control<QWidget>(control)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(events.getCaptcha, ++expected) << control;
  }
  EXPECT_EQ(events.getAddress, 0);
  EXPECT_EQ(events.homePage, 0);
}

TEST_F(KeyboardTest, TabReachesTheHomePageLinkWhichOpensByEnterOrSpace) {
  Control<QPushButton>(kGetAddressButton)->setEnabled(true);
  Control<QPushButton>(kGetAddressButton)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  auto* link = Control<QLabel>(kHomePageLabel);
  ASSERT_EQ(QApplication::focusWidget(), link);
  EXPECT_TRUE(link->font().underline());  // where the keyboard is shows
  QTest::keyClick(link, Qt::Key_Return);
  QTest::keyClick(link, Qt::Key_Space);
  QTest::keyClick(link, Qt::Key_A);
  EXPECT_EQ(events.homePage, 2);
  QTest::keyClick(link, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Control<QCheckBox>(kSponsorCheckBox));
  EXPECT_FALSE(link->font().underline());
}

TEST_F(KeyboardTest, ACaptchaArrivingTakesTheFocusToTheCaptchaBoxWithItsTextSelected) {
  Control<QLineEdit>(kPageAddressBox)->setFocus();
  Control<QLineEdit>(kCaptchaBox)->setText(QStringLiteral("old"));
  window.SetPicture(kCaptchaPicture, {});  // no picture: the focus stays
  EXPECT_EQ(QApplication::focusWidget(), Control<QLineEdit>(kPageAddressBox));
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  window.SetPicture(kCaptchaPicture, picture);
  auto* captcha = Control<QLineEdit>(kCaptchaBox);
  EXPECT_EQ(QApplication::focusWidget(), captcha);
  EXPECT_EQ(captcha->selectedText(), QStringLiteral("old"));
}

// The design's pixel font, whatever font the desktop gives the application,
// and every caption fits the place the design gives it.
TEST(MainWindowFont, StaysAtTheDesignSizeUnderALargeDesktopFont) {
  const QFont desktop = QApplication::font();
  QFont large(QStringLiteral("DejaVu Serif"));
  large.setPointSize(16);
  QApplication::setFont(large);
  QApplication::setFont(large, "QLabel");  // as a platform theme sets fonts by class
  QApplication::setFont(large, "QPushButton");
  {
    MainWindow window;
    window.show();
    const QFont design = DesignFont();
    for (QWidget* control : window.findChildren<QWidget*>()) {
      EXPECT_EQ(QFontInfo(control->font()).pixelSize(), 12) << control->objectName().toStdString();
      EXPECT_EQ(control->font().families(), design.families());
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(control)) caption = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(control)) caption = button->text();
      if (caption.isEmpty() || control->objectName() == testing::QName(kInfoLabel)) continue;
      // The check box's caption starts right of its box.
      const int room = control->width() - (control->inherits("QCheckBox") ? 16 : 0);
      EXPECT_LE(control->fontMetrics().horizontalAdvance(caption), room)
          << control->objectName().toStdString();
    }
    // The instructions wrap into the label's five lines, as drawn at the design size.
    auto* info = Find<QLabel>(window, kInfoLabel);
    const QRect needed = info->fontMetrics().boundingRect(
        info->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, info->text());
    EXPECT_LE(needed.height(), info->contentsRect().height());
    // A menu the window opens is laid out, and keeps the desktop's font.
    const std::unique_ptr<QMenu> menu(window.AddressMenu(kPlainBox));
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(QFontInfo(menu->font()).pixelSize(), 12);
  }
  QApplication::setFont(desktop);
  QApplication::setFont(desktop, "QLabel");
  QApplication::setFont(desktop, "QPushButton");
}

TEST(ReadableColour, MovesOnlyAsFarAsTheContrastNeeds) {
  struct Row {
    const char* name;
    QColor text, background;
  };
  const Row rows[] = {
      {"pure blue on a dark face", QColor(0, 0, 255), QColor(0x35, 0x35, 0x35)},
      {"Fusion's dark link", QColor(0x2a, 0x82, 0xda), QColor(0x35, 0x35, 0x35)},
      {"pale grey on white", QColor(0xcc, 0xcc, 0xcc), Qt::white},
      {"mid grey on mid grey", QColor(0x80, 0x80, 0x80), QColor(0x77, 0x77, 0x77)},
  };
  for (const Row& row : rows) {
    const QColor readable = ReadableOn(row.text, row.background, 3.0);
    EXPECT_GE(ContrastRatio(readable, row.background), 3.0) << row.name;
    // Not a jump to black or white when a shade does.
    EXPECT_LT(ContrastRatio(readable, row.background), 3.3) << row.name;
  }
  // Already readable: unchanged.
  EXPECT_EQ(ReadableOn(Qt::black, Qt::white, 3.0), QColor(Qt::black));
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

// Every text the window draws itself, against the background it is drawn
// on, under dark palettes as desktops give them.
QPalette DarkFusion() {
  QPalette dark;
  const QColor face(53, 53, 53);
  dark.setColor(QPalette::Window, face);
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(25, 25, 25));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, face);
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Link, QColor(42, 130, 218));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  return dark;
}

QPalette AdwaitaDark() {
  // What Qt's GTK platform theme gives under GTK_THEME=Adwaita:dark (read on
  // Xvfb with qt6-gtk-platformtheme 6.4).
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
  dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
  dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
  dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::Link, QColor(0x30, 0x8c, 0xc6));
  return dark;
}

// In the active and the inactive window; a disabled control's text is meant
// to recede and keeps the desktop's grey.
void ExpectReadable(const MainWindow& window, const char* palette) {
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor face = window.palette().color(group, QPalette::Window);
    for (const QWidget* control : window.findChildren<QWidget*>()) {
      const QPalette& own = control->palette();
      QColor text = own.color(group, control->foregroundRole());
      QColor background = face;
      if (control->inherits("QLineEdit")) {
        text = own.color(group, QPalette::Text);
        background = own.color(group, QPalette::Base);
      } else if (control->inherits("QPushButton")) {
        text = own.color(group, QPalette::ButtonText);
        background = own.color(group, QPalette::Button);
      }
      EXPECT_GE(ContrastRatio(text, background), kLeastContrast)
          << palette << ": " << control->objectName().toStdString() << " "
          << text.name().toStdString() << " on " << background.name().toStdString();
    }
  }
}

TEST(MainWindowColours, EveryTextKeepsItsContrastUnderDarkPalettes) {
  const QPalette desktop = QApplication::palette();
  const std::pair<const char*, QPalette> palettes[] = {
      {"the desktop's", desktop}, {"dark Fusion", DarkFusion()}, {"Adwaita:dark", AdwaitaDark()}};
  for (const auto& [name, palette] : palettes) {
    QApplication::setPalette(palette);
    MainWindow window;
    ExpectReadable(window, name);
  }
  // A window already open follows the desktop's switch to a dark palette.
  QApplication::setPalette(desktop);
  MainWindow window;
  QApplication::setPalette(DarkFusion());
  QEvent change(QEvent::ApplicationPaletteChange);  // what a running application sends its windows
  QCoreApplication::sendEvent(&window, &change);
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(53, 53, 53));
  ExpectReadable(window, "dark Fusion, switched to");
  QApplication::setPalette(desktop);
}

// What a screen reader gets of the information label: its text as its name
// and through the text interface.
TEST(MainWindowAccessibility, TheInformationLabelReadsWhatItShows) {
  MainWindow window;
  window.show();
  auto* info = Find<QLabel>(window, kInfoLabel);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(info);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), info->text());
  QAccessibleTextInterface* text = face->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), info->text());

  // The announcements need a platform with accessibility: the AT-SPI test
  // on a real display hears them.
  window.SetLabelCaption(kInfoLabel, GbkLiteral("验证码输入错误"));
  const QString message = QString::fromUtf8("验证码输入错误");
  EXPECT_EQ(face->text(QAccessible::Name), message);
  EXPECT_EQ(text->text(0, -1), message);
  EXPECT_EQ(text->text(3, 5), message.mid(3, 2));
  EXPECT_EQ(text->characterCount(), message.size());

  QAccessibleInterface* picture =
      QAccessible::queryAccessibleInterface(Find<QLabel>(window, kCaptchaPicture));
  EXPECT_EQ(picture->text(QAccessible::Name), QString::fromUtf8("验证码图片"));
  EXPECT_TRUE(picture->text(QAccessible::Description).contains(QStringLiteral("F5")));
}

}  // namespace
}  // namespace tessaly
