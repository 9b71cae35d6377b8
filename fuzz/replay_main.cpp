// Runs a fuzz target once over each file of the seed corpora named on the
// command line, in name order, and the empty input first: the seeds become an
// ordinary test of every build, with no fuzzing engine and no clang. A fault
// aborts as it would under the fuzzer.
// Usage: replay_<target> corpus-directory...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Never a null pointer, even for an empty input, as under the fuzzer.
void replay(const std::vector<std::uint8_t>& input) {
  static const std::uint8_t none = 0;
  LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " corpus-directory...\n";
    return 2;
  }
  try {
    replay({});
    for (int i = 1; i < argc; ++i) {
      const std::vector<std::filesystem::path> inputs = inputsIn(argv[i]);
      // An empty corpus is a wrong path far more often than a real one.
      if (inputs.empty()) {
        std::cerr << "no inputs in " << argv[i] << "\n";
        return 1;
      }
      for (const std::filesystem::path& input : inputs) {
        std::cerr << input.string() << "\n";
        replay(bytesOf(input));
      }
      std::cerr << "replayed " << inputs.size() << " inputs of " << argv[i] << "\n";
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
