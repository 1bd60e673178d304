#pragma once
// What a screen reader reads of the window beyond Qt's own: the information
// label's text through the text interface (Qt gives a label a name only), so
// a reader can read the description and the messages line by line.

#include <QString>

class QLabel;

namespace tessaly {

// Makes Qt answer for `label` with the text interface. Called before anything
// asks Qt about the label: Qt keeps the first interface it made for an object.
void ReadLabelAsText(QLabel* label);

// Tells the readers that the label's text changed from `before` to what it
// shows now; the name change Qt announces by itself.
void AnnounceTextChange(QLabel* label, const QString& before);

}  // namespace tessaly
