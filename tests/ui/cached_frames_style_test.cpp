// The copied frames of edit boxes and group boxes: the same pixels as the
// base style draws, in every look a box takes (focused, disabled, read-only,
// titled, resized), drawn fresh and from the copy, at 1x and 2x.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>
#include <memory>

#include "ui/cached_frames_style.h"

namespace tessaly {
namespace {

// The primitive as `style` draws it for `widget`'s look, on an opaque
// background so that what a copy blends matches what is drawn in place.
QImage Drawn(const QStyle& style, QStyle::PrimitiveElement element, const QStyleOption& option,
             const QWidget& widget, qreal ratio) {
  QImage image((option.rect.size() + QSize(6, 6)) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(201, 180, 90));
  QPainter painter(&image);
  painter.translate(3, 3);
  style.drawPrimitive(element, &option, &painter, &widget);
  return image;
}

// Pixels apart by more than the rounding of one blend.
int PixelsApart(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int apart = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
          std::abs(qBlue(p) - qBlue(q)) > 1 || std::abs(qAlpha(p) - qAlpha(q)) > 1)
        ++apart;
    }
  return apart;
}

struct Look {
  const char* name;
  QSize size;
  std::function<void(QStyleOptionFrame&)> change;
};

TEST(CachedFramesStyleTest, EditBoxPanelsMatchTheBaseStyleFreshAndCopied) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
  CachedFramesStyle cached;
  QLineEdit edit;
  const Look looks[] = {
      {"plain", {437, 24}, [](QStyleOptionFrame&) {}},
      {"focused", {437, 24}, [](QStyleOptionFrame& o) { o.state |= QStyle::State_HasFocus; }},
      {"disabled", {437, 24}, [](QStyleOptionFrame& o) { o.state &= ~QStyle::State_Enabled; }},
      {"read-only", {437, 24}, [](QStyleOptionFrame& o) { o.state |= QStyle::State_ReadOnly; }},
      {"narrow", {64, 24}, [](QStyleOptionFrame&) {}},
      {"no frame", {64, 24}, [](QStyleOptionFrame& o) { o.lineWidth = 0; }},
      {"dark", {64, 24},
       [](QStyleOptionFrame& o) { o.palette.setColor(QPalette::Base, QColor(20, 20, 30)); }},
  };
  for (const qreal ratio : {1.0, 2.0})
    for (const Look& look : looks) {
      QStyleOptionFrame option;
      option.initFrom(&edit);
      option.rect = QRect(QPoint(0, 0), look.size);
      option.lineWidth = base->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
      look.change(option);
      const QImage expected = Drawn(*base, QStyle::PE_PanelLineEdit, option, edit, ratio);
      for (const char* turn : {"fresh", "copied"})
        EXPECT_EQ(PixelsApart(Drawn(cached, QStyle::PE_PanelLineEdit, option, edit, ratio),
                              expected),
                  0)
            << look.name << " " << turn << " at " << ratio << "x";
    }
}

TEST(CachedFramesStyleTest, GroupBoxFramesKeepRoomForTheirTitle) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
  CachedFramesStyle cached;
  QGroupBox titled(QString::fromUtf8("文件下载地址"));
  QGroupBox untitled;
  for (const QGroupBox* box : {&titled, &untitled})
    for (const char* turn : {"fresh", "copied"}) {
      QStyleOptionFrame option;
      option.initFrom(box);
      option.rect = QRect(0, 0, 544, 125);
      EXPECT_EQ(PixelsApart(Drawn(cached, QStyle::PE_FrameGroupBox, option, *box, 1.0),
                            Drawn(*base, QStyle::PE_FrameGroupBox, option, *box, 1.0)),
                0)
          << (box == &titled ? "titled " : "untitled ") << turn;
    }
}

TEST(CachedFramesStyleTest, GroupBoxPartsFollowTitleFontAndSize) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
  CachedFramesStyle cached;
  QGroupBox box;
  const auto partsMatch = [&](const char* look) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.text = box.title();
    option.subControls = QStyle::SC_All;
    option.textAlignment = box.alignment();
    for (const QStyle::SubControl part :
         {QStyle::SC_GroupBoxFrame, QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxContents,
          QStyle::SC_GroupBoxCheckBox})
      for (const char* turn : {"fresh", "known"})
        EXPECT_EQ(cached.subControlRect(QStyle::CC_GroupBox, &option, part, &box),
                  base->subControlRect(QStyle::CC_GroupBox, &option, part, &box))
            << look << " part " << part << " " << turn;
  };
  box.resize(544, 176);
  box.setTitle(QString::fromUtf8("文件下载地址"));
  partsMatch("titled");
  box.setTitle(QString::fromUtf8("文件下载地址和更多的说明"));
  partsMatch("longer title");
  QFont larger = box.font();
  larger.setPixelSize(30);
  box.setFont(larger);
  partsMatch("larger font");
  box.resize(300, 176);
  partsMatch("narrower box");
  box.resize(300, 100);
  partsMatch("lower box");
  box.setAlignment(Qt::AlignRight);
  partsMatch("title on the right");
}

TEST(CachedFramesStyleTest, APainterACopyWouldNotMatchGetsTheBaseStyle) {
  std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
  CachedFramesStyle cached;
  QLineEdit edit;
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = QRect(0, 0, 120, 24);
  option.lineWidth = 1;
  // Moved by half a pixel and half transparent: drawn in place, as the base draws it.
  const auto drawnMoved = [&](const QStyle& style) {
    QImage image(QSize(130, 34), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(201, 180, 90));
    QPainter painter(&image);
    painter.translate(3.5, 3.5);
    painter.setOpacity(0.5);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &edit);
    painter.end();
    return image;
  };
  drawnMoved(cached);  // a copy, if one were made, would be kept from here
  EXPECT_EQ(drawnMoved(cached), drawnMoved(*base));
}

}  // namespace
}  // namespace tessaly
