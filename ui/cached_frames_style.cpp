#include "ui/cached_frames_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

namespace tessaly {
namespace {

bool Cached(QStyle::PrimitiveElement element) {
  return element == QStyle::PE_PanelLineEdit || element == QStyle::PE_FrameGroupBox;
}

// A copy lands on the same pixels only through a painter that moves by whole
// pixels, at a whole device-pixel ratio, drawing over what is there.
bool CopyMatches(const QPainter& painter) {
  if (!painter.isActive() || painter.device() == nullptr) return false;
  const QTransform& moved = painter.transform();
  const qreal ratio = painter.device()->devicePixelRatio();
  return moved.type() <= QTransform::TxTranslate && moved.dx() == std::floor(moved.dx()) &&
         moved.dy() == std::floor(moved.dy()) && ratio == std::floor(ratio) &&
         painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Everything the frame's pixels depend on.
QString FrameKey(QStyle::PrimitiveElement element, const QStyleOption& option,
                 const QPainter& painter, const QWidget* widget) {
  QString key = QStringLiteral("tessaly-frame-%1-%2x%3-%4-%5-%6-%7-%8-%9")
                    .arg(element)
                    .arg(option.rect.width())
                    .arg(option.rect.height())
                    .arg(static_cast<int>(option.state))
                    .arg(static_cast<int>(option.direction))
                    .arg(option.palette.cacheKey())
                    .arg(option.fontMetrics.height())
                    .arg(painter.device()->devicePixelRatio())
                    .arg(static_cast<int>(painter.renderHints()));
  if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option))
    key += QStringLiteral("-%1-%2-%3-%4")
               .arg(frame->lineWidth)
               .arg(frame->midLineWidth)
               .arg(static_cast<int>(frame->features))
               .arg(static_cast<int>(frame->frameShape));
  // A group box's frame leaves room for a title or a check box.
  if (const auto* box = qobject_cast<const QGroupBox*>(widget))
    key += QStringLiteral("-%1%2").arg(box->isCheckable()).arg(box->title().isEmpty());
  return key;
}

}  // namespace

CachedFramesStyle::CachedFramesStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void CachedFramesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
  // An edit box inside another control has its panel drawn by that control.
  const bool ownPanel = element != PE_PanelLineEdit || widget == nullptr ||
                        widget->parentWidget() == nullptr ||
                        !widget->parentWidget()->inherits("QAbstractSpinBox");
  if (!Cached(element) || option == nullptr || painter == nullptr || option->rect.isEmpty() ||
      !ownPanel || !CopyMatches(*painter)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const QString key = FrameKey(element, *option, *painter, widget);
  QPixmap frame;
  if (!QPixmapCache::find(key, &frame)) {
    const qreal ratio = painter->device()->devicePixelRatio();
    frame = QPixmap(option->rect.size() * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter onFrame(&frame);
    onFrame.setRenderHints(painter->renderHints());
    onFrame.translate(-option->rect.topLeft());
    QProxyStyle::drawPrimitive(element, option, &onFrame, widget);
    onFrame.end();
    QPixmapCache::insert(key, frame);
  }
  painter->drawPixmap(option->rect.topLeft(), frame);
}

}  // namespace tessaly
