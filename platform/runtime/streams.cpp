/*
 * Keeps a memory stream's bytes in one string that grows on write; reading stops at its end, and
 * the position may lie beyond it.
 */
#include "platform/runtime/streams.h"

#include "platform/runtime/exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (FPosition >= Size()) return 0;
  const size_t available = static_cast<size_t>(Size() - FPosition);
  const size_t n = std::min(count, available);
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<int64_t>(n);
  return n;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  // Example: at position 10 on 4 bytes, writing 3 resizes to 13, and resize fills bytes 4 to 9
  // with zeros.
  const size_t end = static_cast<size_t>(FPosition) + count;
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<int64_t>(end);
}

void TMemoryStream::WriteMoved(std::string&& bytes) {
  // Only an empty stream at position 0 may adopt the buffer; otherwise the earlier bytes or the
  // zero gap would be lost.
  if (!FData.empty() || FPosition != 0) {
    Write(bytes.data(), bytes.size());
    return;
  }
  FData = std::move(bytes);
  FPosition = static_cast<int64_t>(FData.size());
}

void TMemoryStream::SetPosition(int64_t position) {
  if (position < 0) throw Exception("Stream position out of range");
  FPosition = position;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}
