/*
 * Writes new contents under a temporary name in the target's own folder, so that the final rename
 * stays within that folder and swaps the files in one step. begin() settles the real target and
 * opens the stream, the caller writes through file(), and commit() or discard() ends the round. A
 * non-null file_ marks a round in progress, and both endings clear it first, which lets the
 * destructor call discard() at any time.
 */
#include "foundation/files/replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace fotoquel;

namespace {

constexpr int kNameAttempts = 64;
constexpr mode_t kNewFileMode = 0666;  // Less the process's umask, as for any new file.
constexpr std::string_view kHidden = ".";
constexpr std::string_view kTag = ".part-";
constexpr int kTagDigits = 8;

// The terminator is added because a string_view has none, while the results go to stat, open and
// rename as C strings.
ZOLERROR copyOf(std::string_view text, OwnedArray<char>& into) {
  ZOL_TRY(into.allocate(text.size() + 1));
  std::copy(text.begin(), text.end(), into.data());
  into[text.size()] = '\0';
  return ZOLERR_OK;
}

// A symbolic link is followed to the file that it names, so that the link stays a link.
ZOLERROR resolve(const char* path, OwnedArray<char>& into) {
  struct stat link;
  // A path that lstat cannot find is copied as it stands, so that a file which does not exist yet
  // can be created.
  if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return copyOf(path, into);
  OwnedArray<char> resolved;
  ZOL_TRY(resolved.allocate(PATH_MAX));
  if (realpath(path, resolved.data()) == nullptr) return ZOLERR_FILE_OPEN;  // A link to nowhere.
  return copyOf(resolved.data(), into);
}

// Differs between processes, and between attempts of one.
uint32_t nameSeed(const void* object) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto mixed = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<uintptr_t>(object) ^
                     static_cast<uint64_t>(now.tv_nsec) * 0xBF58476D1CE4E5B9u;
  return static_cast<uint32_t>(mixed >> 32 ^ mixed);
}

// "dir/.name.part-0123abcd" beside "dir/name".
ZOLERROR nameBeside(std::string_view target, uint32_t tag, OwnedArray<char>& into) {
  const size_t slash = target.rfind('/');
  const size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  // For "dir/name" this is 8 + 1 + 6 + 8 + 1 = 24 bytes, the last for the terminator.
  ZOL_TRY(into.allocate(target.size() + kHidden.size() + kTag.size() + kTagDigits + 1));
  char* out = std::copy_n(target.data(), base, into.data());
  out = std::copy(kHidden.begin(), kHidden.end(), out);
  out = std::copy(target.begin() + static_cast<ptrdiff_t>(base), target.end(), out);
  out = std::copy(kTag.begin(), kTag.end(), out);
  constexpr std::string_view kDigits = "0123456789abcdef";
  // Highest digit first: for 0x0123abcd the shift by 28 gives '0' and the shift by 0 gives 'd'.
  for (int digit = kTagDigits - 1; digit >= 0; --digit) *out++ = kDigits[tag >> (4 * digit) & 0xF];
  *out = '\0';
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR FileReplacement::begin(const char* path) {
  // Must come before inPlace_ and target_ change, since discard() still needs the earlier round's
  // values.
  discard();
  inPlace_ = false;
  if (path == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(resolve(path, target_));
  struct stat status;
  if (stat(target_.data(), &status) == 0 && !S_ISREG(status.st_mode)) {
    inPlace_ = true;
    return oslfile_open(target_.data(), OSLFILE_WRITE, &file_);
  }
  return createBeside(target_.data());
}

ZOLERROR FileReplacement::createBeside(const char* target) {
  struct stat old;
  const bool replaces = stat(target, &old) == 0;
  uint32_t tag = nameSeed(this);
  // The multiplier is one more than a multiple of four and the increment is odd, so the tag does
  // not repeat within the attempts.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, tag = tag * 1664525u + 1013904223u) {
    ZOL_TRY(nameBeside(target, tag, written_));
    const int descriptor = open(written_.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0) {
      // Only a taken name is worth another tag; other errors, such as a missing folder, would meet
      // each name alike.
      if (errno == EEXIST) continue;
      break;
    }
    if (replaces) fchmod(descriptor, old.st_mode & 07777);  // Best effort: the old file's owner may be another.
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
      // Without a stream nobody else owns the descriptor; once adoptFile has the stream, only the
      // name is left to remove here.
      close(descriptor);
      unlink(written_.data());
      break;
    }
    const ZOLERROR adopted = adoptFile(stream, written_.data(), OSLFILE_WRITE, &file_);
    if (ZOL_FAILED(adopted)) unlink(written_.data());
    return adopted;
  }
  written_.reset();
  return ZOLERR_FILE_OPEN;
}

ZOLERROR FileReplacement::commit() {
  if (file_ == nullptr) return ZOLERR_WRONG_STATE;
  // Closing comes before the rename, so that buffered bytes have reached the file before it takes
  // the target's name.
  const ZOLERROR closed = closeFile(std::exchange(file_, nullptr));
  if (inPlace_) return closed;
  const bool renamed = !ZOL_FAILED(closed) && std::rename(written_.data(), target_.data()) == 0;
  if (!renamed) unlink(written_.data());
  written_.reset();
  // A failed close is reported ahead of the rename that was then never tried.
  return renamed ? ZOLERR_OK : ZOL_FAILED(closed) ? closed : ZOLERR_FILE_OPEN;
}

void FileReplacement::discard() {
  if (file_ == nullptr) return;
  static_cast<void>(closeFile(std::exchange(file_, nullptr)));
  if (!inPlace_) unlink(written_.data());
  written_.reset();
}
