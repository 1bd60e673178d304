#include "ui/main_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instance/taken_address.h"
#include "queue/address_picker.h"
#include "text/code_pages.h"
#include "ui/cached_frames_style.h"
#include "ui/main_window_accessible.h"
#include "ui/main_window_look.h"
#include "ui/window_icon.h"
#include "ui/wrapping_label.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

constexpr int kOuterWidth = 570;
constexpr int kOuterHeight = 356;

const char* const kTitle = "Tessaly1.1(和广告说再见)___BY:Morvane";
const char* const kInstructions =
    "\r\n 将原下载页面地址填到上面\r\n 然后点击[获取验证码] 单击或双击验证码图片可更换验证码\r\n "
    "将验证码填好后 点击[获取地址]\r\n 获取到地址后 双击相应地址编辑框 自动复制到剪贴板";

QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A Wayland compositor decides the window's size (a maximize request, a tiled
// layout), and ends a client whose surface does not take the size it set.
bool CompositorSizesWindows() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString FromGbk(const Text& text) { return QString::fromStdU16String(GbkToUnicode(text)); }

// Labels break lines at their line breaks; CR LF is one break, not two.
QString LabelText(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

template <typename Widget>
Widget* Place(QWidget* parent, std::string_view name, QRect geometry) {
  auto* widget = new Widget(parent);
  widget->setFont(parent->font());  // the window's, before any text is set
  widget->setObjectName(Name(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* PlaceLabel(QWidget* parent, std::string_view name, QRect geometry, const char* caption) {
  auto* label = Place<QLabel>(parent, name, geometry);
  label->setTextFormat(Qt::PlainText);  // an ampersand is drawn, never a mnemonic
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setText(LabelText(QString::fromUtf8(caption)));
  return label;
}

QLineEdit* PlaceEdit(QWidget* parent, std::string_view name, QRect geometry) {
  auto* edit = Place<QLineEdit>(parent, name, geometry);
  edit->setMaxLength(std::numeric_limits<int>::max());  // no length limit
  return edit;
}

QPushButton* PlaceButton(QWidget* parent, std::string_view name, QRect geometry,
                         const char* caption) {
  auto* button = Place<QPushButton>(parent, name, geometry);
  button->setText(QString::fromUtf8(caption));
  button->setAutoDefault(false);
  return button;
}

// The first line of what was dropped, when it is a page address or a link: a
// browser gives a dragged link as text and as a URL list; the text is the
// link as the page wrote it, before any URL parser normalised it.
std::optional<std::string> DroppedAddress(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  QByteArray bytes;
  if (data->hasText()) {
    bytes = data->text().toUtf8();
  } else if (data->hasUrls() && !data->urls().isEmpty()) {
    bytes = data->urls().constFirst().toEncoded();
  }
  std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  text = WithoutBlanksAround(text);
  text = WithoutBlanksAround(text.substr(0, text.find('\n')));
  if (KindOfAddress(text) == AddressKind::other) return std::nullopt;
  return std::string(text);
}

}  // namespace

MainWindow::MainWindow() : QWidget(nullptr) {
  setWindowTitle(QString::fromUtf8(kTitle));
  setWindowIcon(WindowIcon());
  // A fixed frame: minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setPalette(WindowPalette(QGuiApplication::palette()));
  setAutoFillBackground(true);
  // The controls stand at fixed pixels, placed for one font size: the
  // desktop's font must not reach them (menus and dialogs, laid out, keep it).
  // Each control takes it as it is made (see Place), so the desktop's font is
  // never loaded and no text is laid out twice; the loop covers the rest.
  const QFont font = DesignFont();
  setFont(font);
  BuildControls();
  for (QWidget* control : findChildren<QWidget*>()) control->setFont(font);
  // Made after the controls, so that it goes after them with the window.
  auto* frames = new CachedFramesStyle;
  frames->setParent(this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setStyle(frames);
  for (QGroupBox* group : findChildren<QGroupBox*>()) group->setStyle(frames);
  HoldClientSize({kOuterWidth, kOuterHeight});
  // F5 asks for a new captcha from anywhere in the window, as a click on the picture does.
  auto* newCaptcha = new QShortcut(QKeySequence(Qt::Key_F5), this);
  newCaptcha->setAutoRepeat(true);
  connect(newCaptcha, &QShortcut::activated, this, [this] { Report(&WindowEvents::OnGetCaptcha); });
  // With a queue: its plain addresses, one per line, from anywhere in the window.
  auto* copyAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
  connect(copyAll, &QShortcut::activated, this, [this] {
    if (queue_.copyPlainAddresses) queue_.copyPlainAddresses();
  });
  // A drop anywhere, the edit boxes included, is an address for the window
  // to take, not text to insert where it lands.
  setAcceptDrops(true);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setAcceptDrops(false);
}

MainWindow::~MainWindow() { SetBusy(false); }

void MainWindow::BuildControls() {
  using namespace controls;
  // The group boxes first, as the parents of the rest, which follow in creation order.
  auto* upper = Place<QGroupBox>(this, kUpperGroup, {9, 4, 544, 176});
  auto* addresses = Place<QGroupBox>(this, kAddressGroup, {9, 187, 544, 125});
  addresses->setTitle(QString::fromUtf8("文件下载地址"));

  auto* sponsor = Place<QCheckBox>(upper, kSponsorCheckBox, {459, 16, 69, 24});
  sponsor->setText(QString::fromUtf8("支持作者"));
  sponsor->setChecked(true);

  QLabel* homePage = PlaceLabel(upper, kHomePageLabel, {487, 138, 48, 24}, "检查更新");
  // A link: in the palette's link colour, reached by Tab and opened by key.
  homePage->setForegroundRole(QPalette::Link);
  homePage->setFocusPolicy(Qt::TabFocus);
  homePage->installEventFilter(this);

  auto* info = Place<WrappingLabel>(upper, kInfoLabel, {193, 49, 335, 80});
  ReadLabelAsText(info);  // before Qt is first asked about it
  info->setTextFormat(Qt::PlainText);
  info->setText(LabelText(QString::fromUtf8(kInstructions)));
  info->setFrameShape(QFrame::Box);
  info->setLineWidth(1);
  info->setWordWrap(true);
  info->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QPushButton* getCaptcha = PlaceButton(upper, kGetCaptchaButton, {191, 136, 80, 24}, "获取验证码");
  connect(getCaptcha, &QPushButton::clicked, this, [this] { Report(&WindowEvents::OnGetCaptcha); });
  PlaceLabel(upper, kCaptchaCaption, {276, 136, 67, 24}, "输入验证码:");
  QLineEdit* captcha = PlaceEdit(upper, kCaptchaBox, {348, 136, 64, 24});
  captcha->installEventFilter(this);

  auto* picture = Place<QLabel>(upper, kCaptchaPicture, {11, 49, 160, 107});
  picture->setFrameShape(QFrame::Box);
  picture->setLineWidth(1);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // drawn at its own size, cut at the edges
  picture->installEventFilter(this);

  QPushButton* getAddress = PlaceButton(upper, kGetAddressButton, {420, 136, 59, 24}, "获取地址");
  getAddress->setEnabled(false);
  connect(getAddress, &QPushButton::clicked, this, [this] { Report(&WindowEvents::OnGetAddress); });
  PlaceLabel(upper, kPageAddressCaption, {10, 15, 91, 24}, "原下载页面地址");
  QLineEdit* pageAddress = PlaceEdit(upper, kPageAddressBox, {106, 15, 338, 24});
  pageAddress->installEventFilter(this);
  pageAddress->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageAddress, &QLineEdit::customContextMenuRequested, this,
          [this, pageAddress](const QPoint& at) {
            const std::unique_ptr<QMenu> menu(PageAddressMenu());
            if (menu) menu->exec(pageAddress->mapToGlobal(at));
          });
  // A paste from the menu or the middle button: a text of several addresses
  // is a queue, not a page address. A paste puts in more than one character
  // at once; typed keys one each, so a page address being typed after
  // another is never queued half-way. (textEdited comes before textChanged.)
  auto shownLength = std::make_shared<qsizetype>(0);
  connect(pageAddress, &QLineEdit::textEdited, this, [this, shownLength](const QString& text) {
    const bool pasted = text.size() - *shownLength > 1;
    *shownLength = text.size();
    if (pasted && queue_.takeText) queue_.takeText(text.toStdString());
  });
  connect(pageAddress, &QLineEdit::textChanged, this,
          [shownLength](const QString& text) { *shownLength = text.size(); });

  QLineEdit* flashget = PlaceEdit(addresses, kFlashgetBox, {98, 89, 437, 24});
  PlaceLabel(addresses, kFlashgetCaption, {13, 89, 77, 24}, "快车下载地址");
  QLineEdit* thunder = PlaceEdit(addresses, kThunderBox, {98, 55, 437, 24});
  PlaceLabel(addresses, kThunderCaption, {13, 55, 77, 24}, "迅雷下载地址");
  QLineEdit* plain = PlaceEdit(addresses, kPlainBox, {98, 20, 437, 24});
  PlaceLabel(addresses, kPlainCaption, {13, 20, 77, 24}, "普通下载地址");
  for (QLineEdit* box : {flashget, thunder, plain}) {
    box->installEventFilter(this);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QLineEdit::customContextMenuRequested, this, [this, box](const QPoint& at) {
      const std::unique_ptr<QMenu> menu(AddressMenu(box->objectName().toStdString()));
      if (menu) menu->exec(box->mapToGlobal(at));
    });
  }

  // A screen reader names each control by its caption, or by the label
  // beside it where it has none, so the boxes can be told apart. Nothing
  // visible changes.
  NameAfterLabel(pageAddress, kPageAddressCaption);
  NameAfterLabel(captcha, kCaptchaCaption);
  NameAfterLabel(plain, kPlainCaption);
  NameAfterLabel(thunder, kThunderCaption);
  NameAfterLabel(flashget, kFlashgetCaption);
  picture->setAccessibleName(QString::fromUtf8("验证码图片"));
  picture->setAccessibleDescription(QString::fromUtf8("按 F5 键或单击验证码图片可更换验证码"));
  upper->setAccessibleName(QString::fromUtf8("下载页面与验证码"));
  homePage->setAccessibleName(homePage->text());
  homePage->setAccessibleDescription(QString::fromUtf8("按回车键或空格键打开项目主页"));
  // The information label's name is the text it shows, so a reader hears the
  // description and every message as it comes.

  // Tab stops: the check box, the two buttons, the five edit boxes and the
  // home-page link.
  QWidget::setTabOrder(pageAddress, getCaptcha);
  QWidget::setTabOrder(getCaptcha, captcha);
  QWidget::setTabOrder(captcha, getAddress);
  QWidget::setTabOrder(getAddress, homePage);
  QWidget::setTabOrder(homePage, sponsor);
  QWidget::setTabOrder(sponsor, plain);
  QWidget::setTabOrder(plain, thunder);
  QWidget::setTabOrder(thunder, flashget);
}

void MainWindow::NameAfterLabel(QWidget* control, std::string_view labelName) {
  auto* label = Control<QLabel>(labelName);
  if (label == nullptr) return;
  // The caption without its trailing colon, as a screen reader says it.
  QString name = label->text();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  control->setAccessibleName(name);
  label->setBuddy(control);
}

QMenu* MainWindow::AddressMenu(std::string_view box) {
  auto* edit = Control<QLineEdit>(box);
  if (edit == nullptr) return nullptr;
  QMenu* menu = edit->createStandardContextMenu();
  menu->addSeparator();
  const HandoffOffer offer = handoff_ != nullptr ? handoff_->OfferFor(box) : HandoffOffer{};
  // A disabled entry says why: a magnet or ed2k link is not every program's.
  menu->setToolTipsVisible(true);
  const std::string name(box);
  const auto add = [&](const char* caption, bool enabled, std::function<void()> act) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setEnabled(enabled);
    if (!enabled && !offer.whyNot.empty())
      action->setToolTip(QString::fromStdString(offer.whyNot));
    connect(action, &QAction::triggered, this, [this, act = std::move(act)] {
      if (handoff_ != nullptr) act();
    });
  };
  add("复制 curl 命令", offer.commands,
      [this, name] { handoff_->OnCopyCommand(name, ShellProgram::curl); });
  add("复制 wget 命令", offer.commands,
      [this, name] { handoff_->OnCopyCommand(name, ShellProgram::wget); });
  add("复制 aria2c 命令", offer.commands,
      [this, name] { handoff_->OnCopyCommand(name, ShellProgram::aria2c); });
  add("发送到 aria2", offer.aria2, [this, name] { handoff_->OnSendToAria2(name); });
  return menu;
}

template <typename Widget>
Widget* MainWindow::Control(std::string_view name) const {
  return findChild<Widget*>(Name(name));
}

void MainWindow::ShowCentred() {
  show();
  FitFrameAndCentre();
  // The window manager may add its frame only once the window is mapped.
  QTimer::singleShot(50, this, [this] { FitFrameAndCentre(); });
}

void MainWindow::Raise() {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void MainWindow::HoldClientSize(QSize size) {
  if (!CompositorSizesWindows()) {
    setFixedSize(size);
    return;
  }
  // The design's size is the least; whatever more the compositor gives (a
  // maximized or tiled window) is background, with every control in place.
  setMinimumSize(size);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) resize(size);
}

void MainWindow::FitFrameAndCentre() {
  // The outer size, frame and title included, is what is fixed: the client
  // area gives up whatever the window manager's frame takes.
  const QSize frame = frameGeometry().size() - geometry().size();
  HoldClientSize({kOuterWidth - frame.width(), kOuterHeight - frame.height()});
  if (const QScreen* display = screen()) {
    const QRect whole = display->geometry();
    move(whole.x() + (whole.width() - kOuterWidth) / 2,
         whole.y() + (whole.height() - kOuterHeight) / 2);
  }
}

void MainWindow::SetEditText(std::string_view control, const Text& text) {
  auto* edit = Control<QLineEdit>(control);
  if (edit == nullptr) return;
  edit->setText(FromGbk(text));
  edit->setCursorPosition(0);  // a long address shows its start, where it can be read
}

Text MainWindow::EditText(std::string_view control) const {
  const auto* edit = Control<QLineEdit>(control);
  return edit != nullptr ? UnicodeToGbk(edit->text().toStdU16String()) : Text();
}

void MainWindow::SetLabelCaption(std::string_view control, const Text& caption) {
  auto* label = Control<QLabel>(control);
  if (label == nullptr) return;
  const QString before = label->text();
  label->setText(LabelText(FromGbk(caption)));
  AnnounceTextChange(label, before);
}

void MainWindow::SetButtonDisabled(std::string_view control, bool disabled) {
  if (auto* button = Control<QPushButton>(control)) button->setEnabled(!disabled);
}

void MainWindow::SetPicture(std::string_view control, const QImage& picture) {
  auto* box = Control<QLabel>(control);
  if (box == nullptr) return;
  if (picture.isNull()) {
    box->clear();
    return;
  }
  box->setPixmap(QPixmap::fromImage(picture));
  // A captcha came: the next keys typed are its code.
  if (auto* captcha = Control<QLineEdit>(controls::kCaptchaBox)) {
    captcha->setFocus(Qt::OtherFocusReason);
    captcha->selectAll();
  }
}

QMenu* MainWindow::PageAddressMenu() {
  auto* edit = Control<QLineEdit>(controls::kPageAddressBox);
  if (edit == nullptr) return nullptr;
  QMenu* menu = edit->createStandardContextMenu();
  menu->addSeparator();
  const auto add = [&](const char* caption, const std::function<void()>& act) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setEnabled(static_cast<bool>(act));
    connect(action, &QAction::triggered, this, [act] {
      if (act) act();
    });
  };
  add("队列…", queue_.showQueue);
  add("跳过当前页面", queue_.skipCurrent);
  QAction* watch = menu->addAction(QString::fromUtf8("监视剪贴板"));
  watch->setObjectName(QStringLiteral("watchClipboard"));
  watch->setCheckable(true);
  watch->setEnabled(static_cast<bool>(queue_.watchClipboard));
  watch->setChecked(queue_.clipboardWatched && queue_.clipboardWatched());
  connect(watch, &QAction::toggled, this, [this](bool on) {
    if (queue_.watchClipboard) queue_.watchClipboard(on);
  });
  menu->addSeparator();
  add("设置…", settingsOpener_);
  return menu;
}

void MainWindow::FocusCaptcha() {
  activateWindow();
  if (auto* captcha = Control<QLineEdit>(controls::kCaptchaBox)) {
    captcha->setFocus(Qt::OtherFocusReason);
    captcha->selectAll();
  }
}

bool MainWindow::HasPicture(std::string_view control) const {
  const auto* box = Control<QLabel>(control);
  return box != nullptr && !box->pixmap().isNull();
}

bool MainWindow::Checked(std::string_view control) const {
  const auto* box = Control<QCheckBox>(control);
  return box != nullptr && box->isChecked();
}

void MainWindow::SetBusy(bool busy) {
  if (busy == busy_) return;  // the override cursors stack: push and pop exactly once
  busy_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void MainWindow::Report(void (WindowEvents::*event)()) {
  if (events_ != nullptr) (events_->*event)();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!created_) {
    created_ = true;
    Report(&WindowEvents::OnCreated);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Report(&WindowEvents::OnClosing);
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  using namespace controls;
  const QString name = watched->objectName();
  const QEvent::Type type = event->type();
  if (name == Name(kCaptchaPicture)) {
    // A double click's first press arrives as a press, its second as the double click.
    const bool press = type == QEvent::MouseButtonPress &&
                       (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
                        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
    if (press || type == QEvent::MouseButtonDblClick) Report(&WindowEvents::OnGetCaptcha);
  } else if (name == Name(kHomePageLabel)) {
    const bool left = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
                      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (left || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
      Report(&WindowEvents::OnOpenHomePage);
    // The link shows where the keyboard is, underlined while it has the focus.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
      auto* label = static_cast<QLabel*>(watched);
      QFont font = label->font();
      font.setUnderline(type == QEvent::FocusIn);
      label->setFont(font);
    }
  } else if (name == Name(kCaptchaBox) || name == Name(kPageAddressBox)) {
    if (type == QEvent::KeyPress && name == Name(kPageAddressBox) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && queue_.takeText) {
      // The clipboard's text as it is, line breaks included: a box of one
      // line would join its lines before anyone could tell them apart.
      const QClipboard* clipboard = QGuiApplication::clipboard();
      if (clipboard != nullptr && queue_.takeText(clipboard->text().toStdString())) return true;
    }
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Enter on either keyboard part, held-down repeats included: in the
      // page box it asks for the captcha, in the captcha box for the addresses.
      if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Report(name == Name(kCaptchaBox) ? &WindowEvents::OnGetAddress
                                         : &WindowEvents::OnGetCaptcha);
    }
  } else if (type == QEvent::MouseButtonDblClick &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox})
      if (name == Name(box) && events_ != nullptr) events_->OnCopyAddress(box);
  }
  return QWidget::eventFilter(watched, event);
}

bool MainWindow::event(QEvent* event) {
  // The desktop switched its colours (a dark theme): the window's own follow.
  if (event->type() == QEvent::ApplicationPaletteChange)
    setPalette(WindowPalette(QGuiApplication::palette()));
  return QWidget::event(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if ((dropTaker_ && DroppedAddress(event->mimeData())) || DroppedQueue(event->mimeData()))
    event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if ((dropTaker_ && DroppedAddress(event->mimeData())) || DroppedQueue(event->mimeData()))
    event->acceptProposedAction();
}

bool MainWindow::DroppedQueue(const QMimeData* data) const {
  return queue_.takeText && data != nullptr && data->hasText() &&
         PickAddresses(data->text().toStdString(), 2).size() > 1;
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (DroppedQueue(event->mimeData())) {
    event->acceptProposedAction();
    queue_.takeText(event->mimeData()->text().toStdString());
    return;
  }
  const std::optional<std::string> address = DroppedAddress(event->mimeData());
  if (!dropTaker_ || !address) return;
  event->acceptProposedAction();
  dropTaker_(*address);
}

}  // namespace tessaly
