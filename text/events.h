#pragma once
// Processing the calling thread's pending window events from inside long work.
// The text toolkit knows no window toolkit: the application installs the
// processor at start; until then, and on threads without an event loop,
// ProcessEvents returns at once.

namespace tessaly {

using EventProcessor = void (*)();

void SetEventProcessor(EventProcessor processor);
void ProcessEvents();

}  // namespace tessaly
