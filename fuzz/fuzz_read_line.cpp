// Reading header text line by line always ends, whatever bytes it holds.
#include "fuzz/fuzz_input.h"
#include "text/memory_file.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = fuzz::SplitAtZero(data, size, 1)[0];
  const FileNumber file = OpenMemoryFile();
  WriteText(file, text);
  SeekToStart(file);
  std::size_t lines = 0;
  std::size_t bytes = 0;
  while (!IsAtEnd(file)) {
    bytes += static_cast<std::size_t>(ReadLine(file).length());
    fuzz::Require(++lines <= text.view().size());
  }
  fuzz::Require(bytes <= text.view().size());
  CloseFile(file);
  return 0;
}
