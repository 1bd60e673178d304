#pragma once
// A hand-off record as the lines of one request a downloader sends: every
// value one line, the address and Referer in request-line form, a name that
// no program takes for an option. The shell commands and the aria2 input file
// write these same values.

#include <string>

#include "handoff/handoff_record.h"

namespace tessaly {

struct RecordRequest {
  std::string address;
  std::string name;
  std::string cookie;  // the whole header line, empty when absent
  std::string referer;
  std::string agent;
};

RecordRequest RequestOf(const HandoffRecord& record);

}  // namespace tessaly
