#pragma once
// The bytes of a PDF file as qpdf reads them. qpdf reads a file in many small
// pieces, each after a seek (a token, an object header, a cross-reference
// entry); through a C stream every one of them costs a seek and a read of
// the system. This source keeps a window of the file and answers reads
// inside it from memory, reading the file with pread only when a read falls
// outside, so a page costs a few system calls instead of hundreds.
#include <qpdf/InputSource.hh>

#include <cstdint>
#include <memory>
#include <string>

namespace vq::pdf {

class PdfFileSource final : public InputSource {
 public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit PdfFileSource(const std::string& path);
  ~PdfFileSource() override;
  PdfFileSource(const PdfFileSource&) = delete;
  PdfFileSource& operator=(const PdfFileSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return position_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { position_ = 0; }
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char ch) override;

  // The bytes read for objects: every read but those of stream data (see
  // StreamDataReading). qpdf keeps every object it parses, and stream data
  // it hands on, so this tells how much an instance has taken in and keeps.
  uint64_t objectBytes() const { return objectBytes_; }

 private:
  // Reads up to `length` bytes at `offset`; 0 at the end of the file.
  size_t readAt(char* buffer, size_t length, qpdf_offset_t offset) const;
  // Clamps the position to the end of the file and refills the window there
  // when it does not hold it; false at the end of the file.
  bool windowHoldsPosition();

  std::string name_;
  int fd_ = -1;
  qpdf_offset_t size_ = 0;
  qpdf_offset_t position_ = 0;
  // As long as the file when that is shorter: a one-page file has its few
  // kilobytes read into as many, not into a window made and cleared for
  // 64 KiB.
  std::unique_ptr<char[]> window_;
  size_t windowCapacity_ = 0;
  qpdf_offset_t windowStart_ = 0;
  size_t windowLength_ = 0;
  uint64_t objectBytes_ = 0;
};

// While one lives, the reads of the thread that made it are stream data
// (contents, fonts, images), which qpdf does not keep: they are not counted
// among the object bytes of the source they come from.
class StreamDataReading {
 public:
  StreamDataReading();
  ~StreamDataReading();
  StreamDataReading(const StreamDataReading&) = delete;
  StreamDataReading& operator=(const StreamDataReading&) = delete;
  static bool active();
};

}  // namespace vq::pdf
