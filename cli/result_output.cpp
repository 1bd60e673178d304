#include "cli/result_output.h"

#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"
#include "handoff/handoff_record.h"
#include "text/utf8.h"

namespace tessaly::cli {
namespace {

std::string JsonLine(const AddressResult& result, const OutputStyle& style) {
  nlohmann::ordered_json line;
  line["page_address"] = result.pageAddress;
  line["description"] = GbkToUtf8(result.description);
  const bool resolved = result.Resolved();
  line["plain"] = resolved ? GbkToUtf8(result.Get(Field::plainAddress)) : "";
  // The file's name as text beside the exact bytes a request carries.
  line["name"] = resolved ? ReadableFileName(result.Get(Field::plainAddress)) : "";
  line["thunder"] = resolved ? GbkToUtf8(result.Get(Field::thunderAddress)) : "";
  line["flashget"] = resolved ? GbkToUtf8(result.Get(Field::flashgetAddress)) : "";
  line["status"] = StatusWord(result.status);
  line["error"] = result.error;
  if (style.print) line["command"] = result.command;
  if (style.aria2) line["gid"] = result.gid;
  // The given address may hold any bytes: what is no UTF-8 becomes U+FFFD.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string TextBlock(const AddressResult& result, const OutputStyle& style) {
  // Commands alone, so that the output can go straight to a shell.
  if (style.print) return result.command.empty() ? std::string() : result.command + "\n";
  if (!result.Resolved()) return {};
  std::string block = ShownInLine(result.pageAddress, kShownAll) + "\n";
  const std::string description = GbkToUtf8(result.description);
  if (!description.empty()) block += "  description: " + ShownInLine(description, kShownAll) + "\n";
  // The service chose these bytes: no escape sequence of its reaches the terminal.
  const auto address = [&](Field field) {
    return ShownInLine(GbkToUtf8(result.Get(field)), kShownAll);
  };
  block += "  plain:       " + address(Field::plainAddress) + "\n";
  block += "  thunder:     " + address(Field::thunderAddress) + "\n";
  block += "  flashget:    " + address(Field::flashgetAddress) + "\n";
  if (!result.gid.empty()) block += "  aria2 gid:   " + result.gid + "\n";
  return block;
}

}  // namespace

std::string FormatResult(const AddressResult& result, const OutputStyle& style) {
  return style.format == OutputFormat::json ? JsonLine(result, style) : TextBlock(result, style);
}

std::string FormatProblems(const AddressResult& result) {
  const std::string prefix = "tessaly-cli: " + ShownInLine(result.pageAddress) + ": ";
  std::string out;
  for (const std::string& note : result.notes) out += prefix + note + "\n";
  if (!result.Succeeded()) out += prefix + result.error + "\n";
  return out;
}

}  // namespace tessaly::cli
