#include "tests/cli/solver_service.h"

#include <sstream>

namespace tessaly::cli::testing {

SolverService::SolverService() {
  recorder.Attach(service);
  solver = scratch.Write("solver.sh", SolverScript(codes.path()), true);
}

std::string SolverService::Page(const std::string& id) const {
  return "http://" + service.Host() + "/file/" + id;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace tessaly::cli::testing
