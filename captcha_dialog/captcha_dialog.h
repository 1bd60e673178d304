#pragma once
// The dialog that shows one captcha picture, enlarged so that its characters
// can be read, and takes the code the user reads off it.

#include <QDialog>
#include <QImage>
#include <QString>

class QLineEdit;

namespace tessaly {

class CaptchaDialog : public QDialog {
 public:
  explicit CaptchaDialog(const QImage& picture, const QString& pictureName);

  // The code as typed, blanks around it taken off.
  QString Code() const;

 private:
  QLineEdit* code_;
};

// How many times larger the picture is drawn: a typical captcha of 100 px
// becomes 300 to 400 px wide, and nothing grows past the screen.
int EnlargementOf(const QImage& picture);

}  // namespace tessaly
