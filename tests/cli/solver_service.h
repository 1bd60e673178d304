#pragma once
// What a test of a scripted tessaly-cli starts from: the demo service, a
// solver script that answers its captchas through a recorder, and the folders
// they share.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "demo/demo_service.h"
#include "tests/cli/captcha_recorder.h"
#include "tests/cli/cli_process.h"

namespace tessaly::cli::testing {

class SolverService {
 public:
  // The recorder is attached and the solver written; the service is started
  // by the caller, which may first set it up further.
  SolverService();

  // The download page of a demo file.
  std::string Page(const std::string& id) const;

  ScratchDir codes;
  ScratchDir scratch;
  CaptchaRecorder recorder{codes.path()};
  demo::DemoService service;
  std::string solver;
};

// Each line of the program's output read as JSON; throws, and so fails the
// test, on a line that is none.
std::vector<nlohmann::json> JsonLines(const std::string& out);

}  // namespace tessaly::cli::testing
