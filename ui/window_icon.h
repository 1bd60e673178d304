#pragma once
// The tool's icon, as both of its windows show it.

#include <QIcon>

namespace tessaly {

QIcon WindowIcon();

}  // namespace tessaly
