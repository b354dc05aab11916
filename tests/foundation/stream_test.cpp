/*
 * Checks that streams over memory, files and input fed in chunks read and write as a plain byte
 * array would. Several tests keep such an array as a model, run the same steps on both and
 * compare. Reading follows a cycle of request, lock and release, which the random player bends
 * with early requests, partial releases and aborts. The last part covers file handles, and parsers
 * that return when data run out and later resume from state kept outside the call stack.
 */
#include <unistd.h>

#include "foundation/resumable/resume.h"
#include "foundation/stream/stream_io.h"
#include "tests/support/check.h"
#include "tests/support/data.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

uint32_t tell(QXSTREAM* stream) {
  uint32_t position = 0;
  EXPECT_OK(qxstream_tell(stream, &position));
  return position;
}

OwnedStream openFile(const char* path, int32_t flags, uint32_t bufferSize) {
  OwnedStream stream;
  EXPECT_OK(qxstream_createFileStreamEx(path, flags, bufferSize, stream.receive()));
  return stream;
}

// Random requests, partial releases, aborts, skips and seeks must behave as they would on an array.
void playAgainstArray(QXSTREAM* stream, const Bytes& data, uint32_t seed, ChunkedInput* chunks = nullptr) {
  Random random(seed);
  uint32_t position = 0;
  // Size of a request already made while the previous lock was held, or -1 for none. The loop may
  // not end while one is pending, and it must not be made a second time.
  int earlyRequest = -1;
  while (position + 20 < data.size() || earlyRequest >= 0) {
    const uint32_t size = earlyRequest >= 0 ? earlyRequest : random.between(0, 30);
    if (std::exchange(earlyRequest, -1) < 0) qxstream_readRequest(stream, size);
    const uint8_t* locked = nullptr;
    uint32_t length = 0;
    const auto lock = [&] { return qxstream_readLock(stream, &locked, &length); };
    const ZOLERROR result = chunks != nullptr ? chunks->drive(lock) : lock();

    // With 21 bytes left, a request for 30 yields 21 and END_OF_STREAM. The subtraction cannot
    // wrap: a turn that skips past the end makes no early request, so the loop stops there.
    ASSERT_EQ(length, std::min<size_t>(size, data.size() - position));
    ASSERT_EQ(result, length == size ? ZOLERR_OK : ZOLERR_END_OF_STREAM);
    ASSERT_TRUE(std::equal(locked, locked + length, data.begin() + position));

    const int action = random.between(0, 9);
    // The abort gives the lock back with nothing consumed, so the next turn must see the same
    // bytes.
    if (action == 0) {
      qxstream_abort(stream);
      continue;
    }
    if (action == 1) qxstream_readRequest(stream, earlyRequest = random.between(0, 30));
    const uint32_t used = random.between(0, static_cast<int>(length));
    qxstream_readRelease(stream, used);
    position += used;
    if (action == 2) {
      const uint32_t count = random.between(0, 15);
      qxstream_skip(stream, count);
      position += count;
    } else if (action == 3 && chunks == nullptr) {
      // Moves back by at most 40 bytes and never below 0. Chunked input is left out because it
      // refuses seeks.
      qxstream_seek(stream, position -= random.between(0, std::min<int>(position, 40)));
    }
    ASSERT_EQ(tell(stream), position);
  }
}

TEST(Stream, EveryKindReadsLikeAnArray) {
  const Bytes data = Random().bytes(3000);
  const TempFile file(data);
  // The number serves as buffer size, chunk size and seed. Requests reach 30 bytes, so 1, 3 and 16
  // force them across refills, while 100 can hold a whole one.
  for (const uint32_t size : {1, 3, 16, 100}) {
    SCOPED_TRACE(size);
    OwnedStream mapped;
    ASSERT_OK(qxstream_createMemFileStream(file.path(), mapped.receive()));
    ChunkedInput chunks(data, size);
    playAgainstArray(Input(data).stream(), data, size);
    playAgainstArray(mapped.get(), data, size);
    playAgainstArray(openFile(file.path(), OSLFILE_READ, size).get(), data, size);
    playAgainstArray(chunks.stream(), data, size, &chunks);
  }
}

// The file is read whole into memory, so another program that cuts it leaves the stream's bytes as they were; a
// mapping of the file would die of SIGBUS on the first page beyond the new end.
TEST(Stream, AMappedFileKeepsItsBytesWhenTheFileIsCut) {
  const Bytes data = Random().bytes(3 * 65536);
  const TempFile file(data);
  OwnedStream mapped;
  ASSERT_OK(qxstream_createMemFileStream(file.path(), mapped.receive()));
  ASSERT_EQ(truncate(file.path(), 1000), 0);
  playAgainstArray(mapped.get(), data, 4096);
}

TEST(Stream, HugeRequestsAndSkipsMeetTheEnd) {
  const Bytes data(10, 7);
  const TempFile file(data);
  const Input memory(data);
  const OwnedStream buffered = openFile(file.path(), OSLFILE_READ, 4);
  for (QXSTREAM* stream : {memory.stream(), buffered.get()}) {
    ReadLock lock(stream);
    qxstream_skip(stream, 3);
    EXPECT_EQ(lock.acquire(UINT32_MAX), ZOLERR_END_OF_STREAM);
    EXPECT_EQ(lock.size(), 7u);
    lock.consume(1);
    // The position is 4 here, and 4 + 4294967294 would wrap to 2 in 32 bits, where the next read
    // would find data instead of the end.
    qxstream_skip(stream, UINT32_MAX - 1);
    EXPECT_EQ(lock.acquire(1), ZOLERR_END_OF_STREAM);
  }
  EXPECT_LT(heap.peakBytes, 1u << 20);
}

TEST(Stream, WritesWithSeeksReadBack) {
  const TempFile small, large;
  Output memory;
  const OwnedStream files[] = {openFile(small.path(), OSLFILE_READ | OSLFILE_WRITE, 61),
                               openFile(large.path(), OSLFILE_READ | OSLFILE_WRITE, kFileBufferSize)};
  for (QXSTREAM* stream : {memory.stream(), files[0].get(), files[1].get()}) {
    Random random;
    Bytes model;
    for (int round = 0; round < 12; ++round) {
      const Bytes piece = random.bytes(random.between(1, round % 2 == 0 ? 70000 : 50));
      // Every third round picks a place up to 9 bytes beyond the end. The model's resize fills
      // such a gap with zeros, so the stream must do the same.
      const uint32_t position = round % 3 == 2 ? random.between(0, static_cast<int>(model.size()) + 9) : tell(stream);
      if (position != tell(stream)) qxstream_seek(stream, position);
      ASSERT_OK(writeBytes(stream, piece));
      model.resize(std::max(model.size(), position + piece.size()));
      std::ranges::copy(piece, model.begin() + position);
    }
    Bytes stored(model.size());
    // No flush comes between the last write and this seek, so bytes still buffered must reach the
    // reads.
    qxstream_seek(stream, 0);
    ASSERT_OK(readExactly(stream, stored));
    EXPECT_TRUE(stored == model);
  }
}

TEST(Stream, FullTargetsFail) {
  for (const size_t size : {10, 64, 100000}) {
    const OwnedStream full = openFile("/dev/full", OSLFILE_WRITE, 64);
    ZOLERROR result = writeBytes(full.get(), Bytes(size));
    // Ten bytes fit the 64-byte buffer, so their error may not show before the flush. The first
    // error is the one kept.
    if (result == ZOLERR_OK) result = qxstream_writeFlush(full.get());
    EXPECT_TRUE(result == ZOLERR_FILE_WRITE || result == ZOLERR_FILE_FLUSH) << size << ": " << result;
  }
  const Output capped(100);
  EXPECT_OK(writeBytes(capped.stream(), Bytes(40)));
  // 40 + 61 is one over the limit. The refused write must take no space, since 60 more then fill
  // it exactly.
  EXPECT_EQ(writeBytes(capped.stream(), Bytes(61)), ZOLERR_NO_SPACE);
  EXPECT_OK(writeBytes(capped.stream(), Bytes(60)));
}

TEST(Stream, MisuseHasItsCodes) {
  const Input input(Bytes{1, 2, 3, 4, 5});
  QXSTREAM* stream = input.stream();
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(qxstream_readLock(stream, &data, &length), ZOLERR_LOCK_WITHOUT_REQUEST);
  EXPECT_EQ(qxstream_popOrigin(stream), ZOLERR_WRONG_STATE);
  qxstream_readRequest(stream, 2);
  qxstream_readRequest(stream, 4);
  EXPECT_EQ(qxstream_readLock(stream, &data, &length), ZOLERR_REQUEST_SIZE_DIFFERS);
  qxstream_abort(stream);

  uint32_t word = 0;
  EXPECT_OK(qxstream_readUInt32(stream, &word));
  // One byte of five is left. The failed read keeps its lock, which is why the next read reports
  // ALREADY_LOCKED rather than the end.
  EXPECT_EQ(qxstream_readUInt32(stream, &word), ZOLERR_END_OF_STREAM);
  EXPECT_EQ(qxstream_readUInt32(stream, &word), ZOLERR_ALREADY_LOCKED);

  ChunkedInput chunks(Bytes(8), 4);
  EXPECT_TRUE(chunks.feed());
  EXPECT_FALSE(chunks.feed());
  EXPECT_EQ(qxstream_writeFlush(chunks.stream()), ZOLERR_NOT_ALLOWED);
  qxstream_seek(chunks.stream(), 1);
  EXPECT_EQ(qxstream_tell(chunks.stream(), &word), ZOLERR_NOT_ALLOWED);
}

TEST(Stream, OriginsNestAndByteOrderApplies) {
  const Input input(Bytes{0, 1, 2, 3, 4, 5, 6, 7});
  QXSTREAM* stream = input.stream();
  uint16_t value = 0;
  qxstream_skip(stream, 3);
  // The origin moves to byte 3, so the seek to 1 below means byte 4, and popping the origin makes
  // positions absolute again.
  ASSERT_OK(qxstream_pushOrigin(stream));
  EXPECT_EQ(tell(stream), 0u);
  EXPECT_OK(qxstream_readUInt16(stream, &value));
  EXPECT_EQ(value, 0x0403);
  qxstream_seek(stream, 1);
  ASSERT_OK(qxstream_popOrigin(stream));
  EXPECT_EQ(tell(stream), 4u);
  qxstream_setByteOrder(stream, QXSTREAM_BIG_ENDIAN);
  EXPECT_OK(qxstream_readUInt16(stream, &value));
  EXPECT_EQ(value, 0x0405);
}

TEST(Stream, CopyReportsWhatItsSourceLacks) {
  const Bytes data = Random().bytes(50000);
  // A total of 0 copies to the end. Asking for 50001 fails, but the 50000 bytes present are still
  // delivered.
  const struct {
    uint32_t total, chunk;
    ZOLERROR result;
    size_t copied;
  } cases[] = {{0, 0, ZOLERR_OK, 50000},
               {0, 1000, ZOLERR_OK, 50000},
               {777, 100, ZOLERR_OK, 777},
               {50001, 0, ZOLERR_END_OF_STREAM, 50000}};
  for (const auto& c : cases) {
    const Output output;
    EXPECT_EQ(qxstream_copy(Input(data).stream(), output.stream(), c.total, c.chunk), c.result);
    EXPECT_TRUE(output.bytes() == Bytes(data.begin(), data.begin() + c.copied));
  }
  ChunkedInput chunks(data, 999);
  const Output output;
  // The copy is called again as input arrives and must go on where it stopped; a restart would
  // repeat or lose bytes in the output.
  EXPECT_OK(chunks.drive([&] { return qxstream_copy(chunks.stream(), output.stream(), 0, 0); }));
  EXPECT_TRUE(output.bytes() == data);
}

TEST(Stream, ClonesStartOverAndFillBufferTakesTheRest) {
  const Bytes data = Random().bytes(100);
  const TempFile file(data);
  UTIL_BUFFER buffer{100, const_cast<uint8_t*>(data.data())};
  const std::function<ZOLERROR(QXSTREAM**)> kinds[] = {
      [&](QXSTREAM** out) { return qxstream_createBufferStream(&buffer, 0, out); },
      [&](QXSTREAM** out) { return qxstream_createMemFileOrFileStream(file.path(), 16, out); },
      [&](QXSTREAM** out) {
        return qxstream_createFileStreamEx(file.path(), OSLFILE_READ | OSLFILE_WRITE | OSLFILE_UPDATE, 16, out);
      }};
  for (const auto& create : kinds) {
    failEachAllocation([&]() -> ZOLERROR {
      OwnedStream stream, clone;
      uint8_t byte = 0;
      ZOL_TRY(create(stream.receive()));
      ZOL_TRY(qxstream_readUInt8(stream.get(), &byte));
      qxstream_skip(stream.get(), 9);
      Bytes rest(200);
      UTIL_BUFFER target{200, rest.data()};
      // The byte read and the nine skipped leave 90, so the 200-byte target is filled only in part
      // and the returned count cuts it to size.
      rest.resize(qxstream_fillBuffer(stream.get(), &target));
      EXPECT_EQ(rest, Bytes(data.begin() + 10, data.end()));

      Bytes all(100);
      ZOL_TRY(qxstream_clone(stream.get(), clone.receive()));
      ZOL_TRY(readExactly(clone.get(), all));
      EXPECT_EQ(all, data);
      return ZOLERR_OK;
    });
  }
}

TEST(File, CloningAWriterKeepsItsContent) {
  const TempFile file;
  OwnedFile writer, clone;
  ASSERT_OK(oslfile_open(file.path(), OSLFILE_WRITE, writer.receive()));
  EXPECT_EQ(oslfile_write(writer.get(), "abc", 3), 3u);
  // Bytes not yet flushed might be missing from the clone's size. A clone that opened the file
  // afresh for plain writing would cut it to nothing.
  ASSERT_OK(oslfile_flush(writer.get()));
  ASSERT_OK(oslfile_clone(writer.get(), clone.receive()));
  EXPECT_EQ(oslfile_size(clone.get()), 3);
}

TEST(File, AnEmptyFileCannotBeMappedButCanBeRead) {
  const TempFile empty;
  OwnedStream stream;
  uint8_t byte = 0;
  EXPECT_EQ(qxstream_createMemFileStream(empty.path(), stream.receive()), ZOLERR_NOT_ALLOWED);
  // This call accepts the empty file that the one above refuses, but it does not hide a missing
  // file, as the last line checks.
  ASSERT_OK(qxstream_createMemFileOrFileStream(empty.path(), 16, stream.receive()));
  EXPECT_EQ(qxstream_readUInt8(stream.get(), &byte), ZOLERR_END_OF_STREAM);
  ASSERT_OK(oslfile_remove(empty.path()));
  EXPECT_EQ(qxstream_createMemFileOrFileStream(empty.path(), 16, stream.receive()), ZOLERR_FILE_OPEN);
}

// Sums 2^(Level + 1) words through Level + 1 nested frames, each of which logs its end.
template <int Level>
ZOLERROR sumWords(ZOLCRT* crt, QXSTREAM* stream, uint32_t& sum, std::vector<int>& ended) {
  struct State {
    // Kept in the frame across returns, so a resumed call goes on with the word it lacked instead
    // of starting over.
    int done = 0;
    std::vector<int>* log = nullptr;
    ~State() { log->push_back(Level); }
  };
  return resume<State>(crt, [&](State& state) -> ZOLERROR {
    // The log is set on each entry, before any return, because the destructor uses it; done keeps
    // its value from the call before.
    for (state.log = &ended; state.done < 2; ++state.done) {
      uint16_t word = 0;
      if constexpr (Level == 0) {
        ZOL_TRY(qxstream_readUInt16(stream, &word));
      } else {
        ZOL_TRY(sumWords<Level - 1>(crt, stream, sum, ended));
      }
      // At level 0 this adds the word just read. Above it word is still 0, as the nested call has
      // already added to the sum.
      sum += word;
    }
    return ZOLERR_OK;
  });
}

TEST(Resumable, NestedParsersResumeAndAreAbandonedInnermostFirst) {
  // One byte per feed splits each word in two. The last word, bytes 0 and 1, is 256 and shows that
  // the high byte counts.
  ChunkedInput input(Bytes{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0, 1}, 1);
  OwnedCrt crt;
  ASSERT_OK(zolcrt_create(crt.receive()));
  uint32_t sum = 0;
  std::vector<int> ended;
  EXPECT_OK(input.drive([&] { return sumWords<2>(crt.get(), input.stream(), sum, ended); }));
  EXPECT_EQ(sum, 28u + 256u);

  ended.clear();
  // Called with no more input, the parser stops and leaves three frames behind. The depth is back
  // at -1, but the frames live until the crt is destroyed.
  EXPECT_EQ(sumWords<2>(crt.get(), input.stream(), sum, ended), ZOLERR_NEED_MORE_DATA);
  EXPECT_EQ(crt->depth, -1);
  crt.reset();
  EXPECT_EQ(ended, (std::vector{0, 1, 2}));
}

}  // namespace
}  // namespace fotoquel::test
