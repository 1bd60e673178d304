#include "captcha_dialog/captcha_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tessaly {
namespace {
constexpr int kShownWidth = 320;  // what the picture is enlarged to, at least
constexpr int kWidest = 960;      // and never past this
constexpr int kMostTimes = 8;
}  // namespace

int EnlargementOf(const QImage& picture) {
  if (picture.width() <= 0) return 1;
  const int wanted = (kShownWidth + picture.width() - 1) / picture.width();
  const int fits = std::max(1, kWidest / picture.width());
  return std::clamp(std::min(wanted, fits), 1, kMostTimes);
}

CaptchaDialog::CaptchaDialog(const QImage& picture, const QString& pictureName) {
  setWindowTitle(QStringLiteral("Tessaly 验证码 - %1").arg(pictureName));
  // Started from a terminal, possibly several at once: each comes to the front.
  setWindowFlag(Qt::WindowStaysOnTopHint);

  auto* layout = new QVBoxLayout(this);
  auto* shown = new QLabel(this);
  const int times = EnlargementOf(picture);
  // Pixels stay square blocks: smoothing blurs the strokes a reader goes by.
  shown->setPixmap(
      QPixmap::fromImage(picture.scaled(picture.width() * times, picture.height() * times,
                                        Qt::KeepAspectRatio, Qt::FastTransformation)));
  shown->setAlignment(Qt::AlignCenter);
  layout->addWidget(shown);

  auto* prompt = new QLabel(QStringLiteral("请输入图中的验证码，按回车确定，按 Esc 取消："), this);
  layout->addWidget(prompt);
  code_ = new QLineEdit(this);
  code_->setObjectName(QStringLiteral("code"));
  prompt->setBuddy(code_);
  layout->addWidget(code_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(QStringLiteral("确定"));
  ok->setDefault(true);
  ok->setEnabled(false);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  layout->addWidget(buttons);
  // An empty answer is no code: Enter waits until something is typed.
  connect(code_, &QLineEdit::textChanged, ok, [this, ok] { ok->setEnabled(!Code().isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  code_->setFocus();
}

QString CaptchaDialog::Code() const { return code_->text().trimmed(); }

}  // namespace tessaly
