/*
 * Serves edit-box panels and group-box frames from stored pixmaps, and the places of group-box
 * parts from a second store. Drawing first decides whether a copy can stand in, then builds a key
 * from the option, painter and widget; on a miss the base style paints into a pixmap, which is
 * kept and copied to the screen. Part lookups go the same way with a key of their own. Both maps
 * are mutable because the style's methods are const. Whatever changes a result must be in its key,
 * or a stale picture or place comes back.
 */
#include "ui/cached_frames_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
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
  // Tested first, because the device is dereferenced for its ratio just below.
  if (!painter.isActive() || painter.device() == nullptr) return false;
  const QTransform& moved = painter.transform();
  const qreal ratio = painter.device()->devicePixelRatio();
  // Qt orders the transform types, so this admits the identity and plain shifts but no scaling or
  // rotation. A shift of 10.5 or a ratio of 1.25 differs from its floor and fails; a shift of 10
  // at ratio 2 passes.
  return moved.type() <= QTransform::TxTranslate && moved.dx() == std::floor(moved.dx()) &&
         moved.dy() == std::floor(moved.dy()) && ratio == std::floor(ratio) &&
         painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Everything the frame's pixels depend on.
CachedFramesStyle::FrameLook LookOf(QStyle::PrimitiveElement element, const QStyleOption& option,
                                    const QPainter& painter, const QWidget* widget) {
  // The rectangle's x and y stay out, so boxes of equal size share one picture wherever they
  // stand. The ratio loses nothing as an int, since CopyMatches has already turned fractional ones
  // away.
  CachedFramesStyle::FrameLook look{
      .element = static_cast<int>(element),
      .width = option.rect.width(),
      .height = option.rect.height(),
      .state = static_cast<int>(option.state),
      .direction = static_cast<int>(option.direction),
      .palette = option.palette.cacheKey(),
      .fontHeight = option.fontMetrics.height(),
      .ratio = static_cast<int>(painter.device()->devicePixelRatio()),
      .hints = static_cast<int>(painter.renderHints()),
  };
  // The cast gives null for an option of another type, and the frame fields then keep their
  // defaults.
  if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
    look.lineWidth = frame->lineWidth;
    look.midLineWidth = frame->midLineWidth;
    look.features = static_cast<int>(frame->features);
    look.shape = static_cast<int>(frame->frameShape);
  }
  // A group box's frame leaves room for a title or a check box.
  if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
    look.checkable = box->isCheckable();
    look.titled = !box->title().isEmpty();
  }
  return look;
}

}  // namespace

// QProxyStyle takes ownership of the style it is given, so it gets a new instance made by name and
// not the one the application already owns.
CachedFramesStyle::CachedFramesStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void CachedFramesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
  // An edit box inside another control has its panel drawn by that control.
  const bool ownPanel = element != PE_PanelLineEdit || widget == nullptr ||
                        widget->parentWidget() == nullptr ||
                        !widget->parentWidget()->inherits("QAbstractSpinBox");
  // The null tests come before the dereferences that follow them, and an empty rectangle would
  // give a pixmap that cannot be painted on.
  if (!Cached(element) || option == nullptr || painter == nullptr || option->rect.isEmpty() ||
      !ownPanel || !CopyMatches(*painter)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const FrameLook look = LookOf(element, *option, *painter, widget);
  auto copy = copies_.find(look);
  if (copy == copies_.end()) {
    // A box takes a handful of looks; a style that meets more keeps the latest.
    if (copies_.size() >= kMostCopies) copies_.clear();
    const qreal ratio = painter->device()->devicePixelRatio();
    // Sized in device pixels: a 100 by 24 box at ratio 2 needs 200 by 48. Setting the ratio
    // afterwards lets the painter go on in the option's units.
    QPixmap frame(option->rect.size() * ratio);
    frame.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined; transparency lets the background show wherever the
    // frame paints nothing.
    frame.fill(Qt::transparent);
    QPainter onFrame(&frame);
    onFrame.setRenderHints(painter->renderHints());
    // Brings the option's corner to the pixmap's origin: a box at (30, 40) is painted from (0, 0).
    onFrame.translate(-option->rect.topLeft());
    // The qualified call reaches the base style; an unqualified one would enter this override
    // again.
    QProxyStyle::drawPrimitive(element, option, &onFrame, widget);
    // The painter has to let go of the pixmap before it is moved into the map.
    onFrame.end();
    copy = copies_.emplace(look, std::move(frame)).first;
  }
  painter->drawPixmap(option->rect.topLeft(), copy->second);
}

QRect CachedFramesStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl part, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || box == nullptr || widget == nullptr)
    return QProxyStyle::subControlRect(control, option, part, widget);
  // Unlike a frame's key this one holds x and y, because the answer is a rectangle placed relative
  // to the box.
  const PartsLook look{
      .part = static_cast<int>(part),
      .x = box->rect.x(),
      .y = box->rect.y(),
      .width = box->rect.width(),
      .height = box->rect.height(),
      .state = static_cast<int>(box->state),
      .direction = static_cast<int>(box->direction),
      .subControls = static_cast<int>(box->subControls),
      .features = static_cast<int>(box->features),
      .alignment = static_cast<int>(box->textAlignment),
      .lineWidth = box->lineWidth,
      .midLineWidth = box->midLineWidth,
      .title = box->text,
      // The option measures with the widget's font (QStyleOption::initFrom).
      .font = widget->font().key(),
  };
  auto known = parts_.find(look);
  if (known == parts_.end()) {
    // Each part asked for takes its own entry, so one box can fill several of the places.
    if (parts_.size() >= kMostCopies) parts_.clear();
    known = parts_.emplace(look, QProxyStyle::subControlRect(control, option, part, widget)).first;
  }
  return known->second;
}

}  // namespace tessaly
