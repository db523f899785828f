/*
 * Checks TMemoryStream: a read returns how many bytes it got and 0 at the end, and writing past
 * the end fills the gap with zeros, so position 7 after "hello" gives "hello\0\0!".
 */
#include "platform/runtime/streams.h"

#include <gtest/gtest.h>

TEST(MemoryStream, WritesReadsAndSeeks) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Size(), 0);
  stream.Write("hello", 5);
  EXPECT_EQ(stream.Position(), 5);
  stream.SetPosition(1);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "ello");
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
  stream.SetPosition(7);
  stream.Write("!", 1);
  EXPECT_EQ(stream.Size(), 8);
  EXPECT_EQ(stream.Bytes(), std::string_view("hello\0\0!", 8));
}
