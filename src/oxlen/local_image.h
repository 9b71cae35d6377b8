#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "json/writer.h"
#include "platform/file_reader.h"

namespace oxlen {

// The read and encode blocks of the local files of one request body. The body
// reads its files one after another, so one pair serves them all: memory stays
// the same however many files it holds. Allocated when first used.
class LocalImageBlocks {
 public:
  // One block of a file: a multiple of three bytes, so blocks encode without
  // carry. Files up to this size are read whole instead.
  static constexpr std::size_t BlockBytes = 3 * 256 * 1024;
  static constexpr std::size_t EncodedBytes = BlockBytes / 3 * 4;

  char* Raw();      // BlockBytes of room
  char* Encoded();  // EncodedBytes of room

 private:
  std::unique_ptr<char[]> raw_;
  std::unique_ptr<char[]> encoded_;
};

// A local file sent as "data:<media type>;base64,<content>", encoded block by
// block as the value is read, so memory stays the same whatever the file's
// size; the socket's buffer lets the encoding of one block overlap with the
// sending of the one before. The file is open only while its value is read:
// opened by Restart(), closed after its last block or by Release(), so a body
// of many files holds one descriptor at a time. The length is fixed by the
// file's size when it was first opened: a file that has since grown, shrunk,
// gone or fails to read makes Restart() or Read() throw the file error
// (clierrors::FileIO) rather than yield a value of another length.
class LocalImage final : public json::StringSource {
 public:
  static constexpr std::size_t BlockBytes = LocalImageBlocks::BlockBytes;

  // path names a regular file found to hold fileSize bytes.
  LocalImage(std::string path, std::uint64_t fileSize, std::string mediaType, std::shared_ptr<LocalImageBlocks> blocks);
  LocalImage(const LocalImage&) = delete;
  LocalImage& operator=(const LocalImage&) = delete;

  std::uint64_t Size() const override;
  void Restart() override;
  std::size_t Read(char* out, std::size_t capacity) override;
  void Release() override;

 private:
  // Reads and encodes the next block of the file into the encode block.
  void ProduceNext();
  [[noreturn]] void Fail(const std::string& cause) const;
  [[noreturn]] void FailChangedSize() const;

  const std::string path_;
  const std::uint64_t fileSize_;
  const std::string mediaType_;
  std::string prefix_;  // "data:<media type>;base64," in escaped form
  const std::shared_ptr<LocalImageBlocks> blocks_;
  std::optional<platform::FileReader> file_;

  // The reader's position.
  std::uint64_t fileLeft_ = 0;
  std::size_t prefixOffset_ = 0;
  std::size_t blockSize_ = 0;  // of this file's content in the encode block
  std::size_t blockOffset_ = 0;
};

}  // namespace oxlen
