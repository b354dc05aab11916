// The heap meter and the runner of peer programs.
//
// The benchmark defines the C library's allocation functions, so that the shared library's calls bind to these, and
// forwards them to glibc after counting their blocks' usable sizes.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/harness.h"

extern "C" {
// These are glibc's own entry points. The definitions below must call them and not the plain
// names, which would bind back to the definitions themselves and recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Usable bytes of the blocks now held. Constant initialisation makes it ready for allocations made
// before main, and atomics let several threads count at once.
std::atomic<int64_t> gHeld{0};
// The largest gHeld since the last HeapPeak was made; that constructor lowers it again.
std::atomic<int64_t> gPeak{0};

// Adds a newly obtained block to the count and hands it back unchanged, so that an allocation can
// be wrapped in one expression. A null block, from a failed allocation, counts nothing.
void* counted(void* block) {
  if (block != nullptr) {
    // fetch_add gives the total before the addition, so the size is added once more: with 1000
    // bytes held, a block of 24 makes held 1024.
    const int64_t held = gHeld.fetch_add(int64_t(malloc_usable_size(block)), std::memory_order_relaxed) +
                         int64_t(malloc_usable_size(block));
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange loads the current mark into peak, so the loop ends once this total is
    // stored or another thread has stored one at least as high.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
  }
  return block;
}

// The block must still be live here, since its size is read from the allocator's own record. That
// is why free and realloc call this first.
void uncount(void* block) {
  if (block != nullptr) gHeld.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void free(void* block) {
  uncount(block);
  __libc_free(block);
}
void* realloc(void* block, size_t size) {
  uncount(block);
  void* moved = __libc_realloc(block, size);
  // With a size of zero, glibc frees the block and returns null, so nothing is counted again.
  // While a block moves, old and new sizes are never counted together.
  if (moved == nullptr && size != 0) return counted(block);  // The old block stays.
  return counted(moved);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
}

namespace bench {

// The mark is shared by the whole process: making another HeapPeak restarts it for an earlier one
// too.
HeapPeak::HeapPeak() : base_(gHeld.load()) { gPeak.store(base_); }

int64_t HeapPeak::bytes() const { return gPeak.load() - base_; }

namespace {

/// A figure of /proc/self/status, in bytes.
int64_t statusBytes(const char* name) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long long kilobytes = 0;
  const size_t length = std::strlen(name);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The colon keeps a name from matching a longer one that begins alike. atoll skips the blanks
    // and stops at the unit: "VmRSS:  2048 kB" gives 2048, returned as 2097152 bytes.
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') kilobytes = std::atoll(line + length + 1);
  }
  std::fclose(status);
  return int64_t(kilobytes) * 1024;
}

}  // namespace

ResidentPeak::ResidentPeak() {
  // Writing 5 there starts the high-water mark afresh.
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    // The buffered digit reaches the kernel at this close, so it has to come before the base is
    // read.
    std::fclose(refs);
  }
  base_ = statusBytes("VmRSS");
}

int64_t ResidentPeak::bytes() const { return statusBytes("VmHWM") - base_; }

namespace {

int gRequests = -1;  // To the spawner, and back.
int gAnswers = -1;

/// Runs one program from the spawner, whose resident set is small: a process carries its largest resident set over
/// an exec, so only a child of a small process shows that of the program alone.
ProcessResult spawn(const std::vector<std::string>& arguments, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ProcessResult result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Keeps the program to one thread. This happens in the child, so the spawner's own environment
    // is unchanged; putenv keeps the pointers, which is fine for literals.
    for (const char* single : {"OMP_NUM_THREADS=1", "OMP_THREAD_LIMIT=1", "VIPS_CONCURRENCY=1"}) {
      putenv(const_cast<char*>(single));
    }
    execvp(argv[0], argv.data());
    // Reached when execvp fails. _exit skips the exit handlers and stream buffers copied from the
    // parent; 127 is the shell's status for a command not found.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this child, where getrusage over all children would mix in earlier
  // runs.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakMegabytes = double(usage.ru_maxrss) / 1024;
  // A program ended by a signal has no exit status; -1 cannot be confused with one, as those run
  // from 0 to 255.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A pipe may deliver fewer bytes than asked for, so this reads on until the size is met. End of
// file and an error both give false.
bool readAll(int from, void* data, size_t size) {
  for (auto* bytes = static_cast<char*>(data); size > 0;) {
    const ssize_t got = read(from, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= size_t(got);
  }
  return true;
}

bool writeAll(int to, const void* data, size_t size) {
  for (const auto* bytes = static_cast<const char*>(data); size > 0;) {
    const ssize_t put = write(to, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

/// A request is its length and the arguments, the log's path first, each ended by a zero byte.
[[noreturn]] void serve(int requests, int answers) {
  for (uint32_t length = 0; readAll(requests, &length, sizeof length);) {
    std::string text(length, '\0');
    if (!readAll(requests, text.data(), length)) break;
    std::vector<std::string> arguments;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\0', at);
      arguments.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    const std::string log = arguments.front();
    arguments.erase(arguments.begin());
    const ProcessResult result = spawn(arguments, log);
    // The result crosses the pipe as raw bytes. Both ends are forks of one program and agree on
    // the layout, but ProcessResult must stay plain data, without pointers or strings.
    if (!writeAll(answers, &result, sizeof result)) break;
  }
  _exit(0);
}

}  // namespace

void startSpawner() {
  int requests[2], answers[2];
  if (pipe(requests) != 0 || pipe(answers) != 0) fail("cannot make pipes");
  const pid_t spawner = fork();
  if (spawner < 0) fail("cannot fork");
  if (spawner == 0) {
    // If the spawner kept its copy of the writing end, its read would never see the end of file
    // that stops serve when the benchmark exits.
    close(requests[1]);
    close(answers[0]);
    serve(requests[0], answers[1]);
  }
  close(requests[0]);
  close(answers[1]);
  gRequests = requests[1];
  gAnswers = answers[0];
}

// Sends one request and blocks until its answer comes, so calls must not overlap. startSpawner has
// to run first to set the pipe ends.
ProcessResult runProgram(const std::vector<std::string>& arguments, const std::string& scratch) {
  std::string text = scratch + "/peer.log";
  text.push_back('\0');
  for (const std::string& argument : arguments) {
    text += argument;
    text.push_back('\0');
  }
  const auto length = uint32_t(text.size());
  ProcessResult result;
  if (!writeAll(gRequests, &length, sizeof length) || !writeAll(gRequests, text.data(), length) ||
      !readAll(gAnswers, &result, sizeof result)) {
    fail("the spawner has gone");
  }
  return result;
}

bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  for (size_t start = 0; start <= folders.size();) {
    // Without a further colon find gives npos, cut here to the length. For "/bin:/usr/bin" the
    // folders span 0 to 4 and 5 to 13; start then becomes 14 and the loop ends.
    const size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace bench
