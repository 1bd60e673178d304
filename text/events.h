#pragma once
// Processing the calling thread's pending window events from inside long work.
// The text toolkit knows no window toolkit: the application installs the
// processor at start, from the thread that runs the event loop; until then,
// and on every other thread, ProcessEvents returns at once.

namespace tessaly {

using EventProcessor = void (*)();

// Installs the processor for the calling thread, the one with the event loop.
void SetEventProcessor(EventProcessor processor);
void ProcessEvents();
// Whether ProcessEvents can do anything on the calling thread: long work on
// other threads may skip its calls as a whole.
bool CallerProcessesEvents();

}  // namespace tessaly
