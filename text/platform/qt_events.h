#pragma once
// Connects ProcessEvents to Qt's event loop.

namespace tessaly {

// After this, ProcessEvents handles the calling thread's pending Qt events when
// that thread has an event dispatcher, and returns at once otherwise.
void InstallQtEventProcessor();

}  // namespace tessaly
