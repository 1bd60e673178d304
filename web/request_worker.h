#pragma once
// One HTTP exchange: the request comes in a record, the response goes back in
// one. Completes the headers with the system's defaults, sends, reads the whole
// body and the raw headers, and puts the response's cookies into the store.

#include "web/request_record.h"

namespace tessaly {

// Runs on the calling thread; a stop requested for the thread abandons the
// exchange (its record is then of no use). Slot 0 comes back empty when no
// response arrived.
RequestRecord RequestWorker(const RequestRecord& request);

// How many workers are running right now in this process.
int RunningRequestWorkers();

}  // namespace tessaly
