// Runs a fuzz target once on each input, without libFuzzer: every file named on the command line
// and every file in the folders named there, in name order. Arguments that start with '-' are
// libFuzzer options and are skipped, so a fuzzing command line replays as it is. Built with any
// compiler, so the seeds and every crash kept as a seed run as a plain test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target; the weak reference is null when the target has none.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool ReadAll(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The files to run: the named ones and those in named folders (not below them, hidden ones
// left out), sorted per folder so that a run is repeatable.
bool Collect(const std::string& arg, std::vector<fs::path>& files) {
  std::error_code ec;
  const fs::path path(arg);
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec))
      // Hidden files are the folder's own (.gitkeep, .gitattributes), not inputs.
      if (e.is_regular_file(ec) && e.path().filename().string().rfind('.', 0) != 0)
        found.push_back(e.path());
    if (ec) {
      std::fprintf(stderr, "replay: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
      return false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
  }
  if (fs::is_regular_file(path, ec)) {
    files.push_back(path);
    return true;
  }
  std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
    return 2;
  }
  // The target may rewrite the arguments (load_fuzz makes the paths absolute before it
  // changes directory), so they are read after this.
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<fs::path> files;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.empty() && arg[0] != '-') ok = Collect(arg, files) && ok;
  }
  if (!ok) return 2;
  if (files.empty()) {
    std::fprintf(stderr, "replay: no input found\n");
    return 2;
  }

  std::vector<uint8_t> bytes;
  for (const fs::path& file : files) {
    if (!ReadAll(file, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
      return 2;
    }
    // Named first, so that the input of a crash is the last line printed.
    std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    // A copy of exactly the input's size, as libFuzzer passes it: a sanitizer then sees any
    // read past the end.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
