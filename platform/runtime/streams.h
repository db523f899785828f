#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A byte stream with a position, the unit in which pages and images travel.
class TStream {
public:
  virtual ~TStream() = default;

  // Copies up to `count` bytes from the position into `buffer`, moves the position on
  // and answers how many were copied (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes `count` bytes at the position, growing the stream as needed.
  virtual void Write(const void* buffer, size_t count) = 0;
  // Writes `bytes` at the position as Write does. A stream may take the buffer over
  // instead of copying it; `bytes` is left empty or unchanged.
  virtual void WriteMoved(std::string&& bytes) { Write(bytes.data(), bytes.size()); }

  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  // Positions beyond the end are allowed; a later write fills the gap with zeros.
  virtual void SetPosition(int64_t position) = 0;
};

// A stream held whole in memory. Its bytes are also readable as one text, which is how
// the page scrapers see a page.
class TMemoryStream : public TStream {
public:
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  // Takes `bytes` over without a copy when the stream is empty and at position 0.
  void WriteMoved(std::string&& bytes) override;
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override;

  // All bytes of the stream, whatever the position.
  std::string_view Bytes() const { return FData; }
  void Clear();

private:
  std::string FData;
  int64_t FPosition = 0;
};
