// Saving over a file that is already there: the old file stays until the new one is whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/session/session_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 301;
constexpr int kHeight = 203;

/// A folder of its own, holding one file of old bytes that the saves replace.
class Folder {
 public:
  Folder() {
    std::string name = fs::temp_directory_path() / "fotoquel-save-XXXXXX";
    path_ = mkdtemp(name.data());
    writeFile(target(), old());
  }
  Folder(const Folder&) = delete;
  ~Folder() { fs::remove_all(path_); }

  std::string target() const { return path_ / "picture.jpg"; }
  static Bytes old() { return Bytes(5000, 0xA5); }

  /// The names in the folder.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename());
    return found;
  }

  void expectUntouched() const {
    EXPECT_EQ(names(), std::vector<std::string>{"picture.jpg"});
    EXPECT_EQ(readFile(target()), old());
  }

 private:
  fs::path path_;
};

ZOLERROR saveTo(ORBA_SESSION* session, const std::string& path, ZOLITERATOR** iterator = nullptr) {
  return orba_renderToFile(session, path.c_str(), kWidth, kHeight, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, iterator);
}

TEST(SessionSave, AnAbortedSaveLeavesTheOldFileAndNothingBeside) {
  const Editor editor(scene(kWidth, kHeight));
  for (const bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "aborted" : "iterator destroyed");
    const Folder folder;
    OwnedIterator iterator;
    ASSERT_OK(saveTo(editor, folder.target(), iterator.receive()));
    uint32_t steps = 0;
    ASSERT_OK(orba_estimateIterationCount(iterator.get(), &steps));
    ASSERT_GT(steps, 4u);
    for (uint32_t step = 0; step < steps / 2; ++step) ASSERT_OK(orba_doNextIteration(iterator.get()));
    if (abort) {
      ASSERT_OK(orba_abortIterator(iterator.get()));
      folder.expectUntouched();
    }
    iterator.reset();
    folder.expectUntouched();
  }
}

TEST(SessionSave, AFinishedSaveReplacesTheFileWhole) {
  const Editor editor(scene(kWidth, kHeight));
  const Output whole;
  ASSERT_OK(orba_render(editor, whole.stream(), kWidth, kHeight, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, nullptr));

  const Folder folder;
  ASSERT_EQ(chmod(folder.target().c_str(), 0640), 0);
  OwnedIterator iterator;
  ASSERT_OK(saveTo(editor, folder.target(), iterator.receive()));
  EXPECT_EQ(runToEnd(iterator), ZOLERR_FINISHED);
  // Named as soon as the last step wrote it, before the iterator goes.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.jpg"});
  EXPECT_EQ(readFile(folder.target()), whole.bytes());
  iterator.reset();
  EXPECT_EQ(readFile(folder.target()), whole.bytes());
  struct stat status;
  ASSERT_EQ(stat(folder.target().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);

  // Through a link, the file that it names is replaced and the link stays.
  const std::string link = fs::path(folder.target()).parent_path() / "link.jpg";
  writeFile(folder.target(), Folder::old());
  ASSERT_EQ(symlink("picture.jpg", link.c_str()), 0);
  ASSERT_OK(saveTo(editor, link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(folder.target()), whole.bytes());
}

TEST(SessionSave, AFailedSaveLeavesTheOldFileAndNothingBeside) {
  const Editor editor(scene(kWidth, kHeight));
  const Folder folder;
  // Each allocation of the save fails in turn, until the save succeeds; the checks stay outside the failing runs. A
  // first save lets the session make what it keeps from one render to the next.
  ASSERT_OK(saveTo(editor, folder.target() + ".first"));
  fs::remove(folder.target() + ".first");
  for (size_t nth = 1;; ++nth) {
    const size_t liveBefore = heap.liveBlocks;
    ZOLERROR result = ZOLERR_OK;
    const bool injected = withFailingAllocation(nth, [&] { result = saveTo(editor, folder.target()); });
    ASSERT_EQ(heap.liveBlocks, liveBefore) << "allocation " << nth;
    if (!injected) {
      ASSERT_OK(result);
      EXPECT_NE(readFile(folder.target()), Folder::old());
      EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.jpg"});
      writeFile(folder.target(), Folder::old());
      break;
    }
    ASSERT_EQ(result, ZOLERR_NO_MEMORY) << "allocation " << nth;
    folder.expectUntouched();
  }

  // A disk that fills up: writes beyond 4 KB fail, and the file is larger than that.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
  rlimit limit{}, unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  limit = {4096, unlimited.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const ZOLERROR full = saveTo(editor, folder.target());
  setrlimit(RLIMIT_FSIZE, &unlimited);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(full, ZOLERR_FILE_WRITE);
  folder.expectUntouched();

  // A folder that takes no new file refuses at once.
  ASSERT_EQ(chmod(fs::path(folder.target()).parent_path().c_str(), 0500), 0);
  const bool privileged = access(fs::path(folder.target()).parent_path().c_str(), W_OK) == 0;
  if (!privileged) {
    EXPECT_EQ(saveTo(editor, folder.target()), ZOLERR_FILE_OPEN);
  }
  chmod(fs::path(folder.target()).parent_path().c_str(), 0700);
  folder.expectUntouched();
}

// Into a caller's handle the bytes go as they are written, so an aborted render leaves the start of the JPEG.
TEST(SessionSave, AnAbortedSaveIntoAHandleKeepsWhatWasWritten) {
  const Editor editor(scene(kWidth, kHeight));
  const Output whole;
  ASSERT_OK(orba_render(editor, whole.stream(), kWidth, kHeight, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, nullptr));
  const Folder folder;
  OSLFILE* file = nullptr;
  ASSERT_OK(oslfile_open(folder.target().c_str(), OSLFILE_WRITE, &file));
  OwnedIterator iterator;
  ASSERT_OK(orba_renderToFileHandle(editor, file, kWidth, kHeight, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG,
                                    iterator.receive()));
  uint32_t steps = 0;
  ASSERT_OK(orba_estimateIterationCount(iterator.get(), &steps));
  for (uint32_t step = 0; step < steps - 2; ++step) ASSERT_OK(orba_doNextIteration(iterator.get()));
  ASSERT_OK(orba_abortIterator(iterator.get()));
  iterator.reset();
  oslfile_close(file);
  const Bytes kept = readFile(folder.target());
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), whole.bytes().size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), whole.bytes().begin()));
}

}  // namespace
}  // namespace fotoquel::test
