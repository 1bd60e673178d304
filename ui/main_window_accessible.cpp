#include "ui/main_window_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QSet>

namespace tessaly {
namespace {

// A label read as static text with a text interface: its name is what it
// shows, and the text interface gives the same text to a reader's caret.
class TextLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
      const QString name = widget()->accessibleName();
      return kind == QAccessible::Name && !name.isEmpty() ? name : Shown();
    }
    return QAccessibleWidget::text(kind);
  }

  // The text interface: read-only, no caret, no selection.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString shown = Shown();
    start = std::clamp(start, 0, static_cast<int>(shown.size()));
    end = end < 0 ? static_cast<int>(shown.size())
                  : std::clamp(end, start, static_cast<int>(shown.size()));
    return shown.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    (void)offset;
    return {};
  }

 private:
  QString Shown() const { return static_cast<const QLabel*>(widget())->text(); }
};

QSet<const QObject*>& TextLabels() {
  static QSet<const QObject*> labels;
  return labels;
}

QAccessibleInterface* MakeTextLabel(const QString&, QObject* object) {
  if (!TextLabels().contains(object)) return nullptr;
  return new TextLabelAccessible(static_cast<QLabel*>(object));
}

}  // namespace

void ReadLabelAsText(QLabel* label) {
  static const bool installed = [] {
    QAccessible::installFactory(MakeTextLabel);
    return true;
  }();
  (void)installed;
  TextLabels().insert(label);
  // The address may be taken again by a later object once this one is gone.
  QObject::connect(label, &QObject::destroyed, [label] { TextLabels().remove(label); });
}

void AnnounceTextChange(QLabel* label, const QString& before) {
  if (before == label->text()) return;
  QAccessibleTextUpdateEvent event(label, 0, before, label->text());
  QAccessible::updateAccessibility(&event);
}

}  // namespace tessaly
