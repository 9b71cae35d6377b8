#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "json/writer.h"
#include "platform/file_reader.h"

namespace oxlen {

// A local file sent as "data:<media type>;base64,<content>", encoded block by
// block as the value is read, so memory stays the same whatever the file's
// size; the socket's buffer lets the encoding of one block overlap with the
// sending of the one before. The length is fixed by the file's size when it
// was opened: a file that then grows, shrinks or fails to read makes Read()
// throw the file error (clierrors::FileIO) rather than yield a value of
// another length.
class LocalImage final : public json::StringSource {
 public:
  // One block of the file: a multiple of three bytes, so blocks encode
  // without carry. Files up to this size are read whole instead.
  static constexpr std::size_t BlockBytes = 3 * 256 * 1024;

  LocalImage(std::string path, platform::FileReader file, std::uint64_t fileSize, std::string mediaType);
  LocalImage(const LocalImage&) = delete;
  LocalImage& operator=(const LocalImage&) = delete;

  std::uint64_t Size() const override;
  void Restart() override;
  std::size_t Read(char* out, std::size_t capacity) override;

 private:
  // Reads and encodes the next block of the file into block_.
  void ProduceNext();
  [[noreturn]] void Fail(const std::string& cause) const;

  const std::string path_;
  platform::FileReader file_;
  const std::uint64_t fileSize_;
  const std::string mediaType_;
  std::string prefix_;  // "data:<media type>;base64," in escaped form

  std::unique_ptr<char[]> raw_;    // the block as read from the file
  std::unique_ptr<char[]> block_;  // the block encoded
  std::size_t blockSize_ = 0;
  std::uint64_t fileLeft_ = 0;

  // The reader's position.
  std::size_t prefixOffset_ = 0;
  std::size_t blockOffset_ = 0;
};

}  // namespace oxlen
