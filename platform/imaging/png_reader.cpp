#include "platform/imaging/png_reader.h"

#include "platform/runtime/exception.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <png.h>

// libpng reports every error through the error callback, which must not return. Ours
// keeps libpng's message and longjmps back to the setjmp in RunDecode. Nothing between
// that setjmp and libpng holds an object with a destructor: the state of one decode
// lives in a TPngJob that the C++ caller owns, and the C++ exception is raised only
// after control is back there.

namespace {

struct TPngJob {
  png_structp Png;
  png_infop Info;
  std::jmp_buf Jump;
  TStream* Stream;
  TDecodedImage* Image;
  // An exception raised by the stream while libpng was reading; raised again, in
  // place of a libpng message, once the decode has been unwound.
  std::exception_ptr StreamError;
  char Message[256];
};

// libpng's texts for a failed allocation, its own ("Out of memory", "out of memory")
// and zlib's ("insufficient memory"), which do not say for what.
bool IsOutOfMemory(png_const_charp message) {
  return std::strstr(message, "ut of memory") != nullptr || std::strstr(message, "nsufficient memory") != nullptr;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  TPngJob& job = *static_cast<TPngJob*>(png_get_error_ptr(png));
  if (IsOutOfMemory(message)) {
    WriteDecoderOutOfMemory(job.Message, sizeof job.Message, "PNG", png_get_image_width(png, job.Info),
                            png_get_image_height(png, job.Info));
  } else {
    std::snprintf(job.Message, sizeof job.Message, "%s", message);
  }
  std::longjmp(job.Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The message is libpng's own, the one its standard reader gives for a short read.
void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
  TPngJob& job = *static_cast<TPngJob*>(png_get_io_ptr(png));
  size_t done = 0;
  try {
    while (done < length) {
      const size_t count = job.Stream->Read(data + done, length - done);
      if (count == 0) break;
      done += count;
    }
  } catch (...) {
    job.StreamError = std::current_exception();
  }
  if (job.StreamError) std::longjmp(job.Jump, 1);
  if (done < length) png_error(png, "Read Error");
}

// Every libpng call of one decode after the structs exist; any may longjmp out of here.
void Decode(TPngJob& job) {
  png_structp png = job.Png;
  png_infop info = job.Info;
  // A CRC error fails the read in every chunk; by default libpng only warns about
  // one in an ancillary chunk and drops that chunk.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_read_fn(png, &job, ReadPngBytes);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // libpng keeps both below 2^31.
  job.Image->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));

  // To 8-bit RGBA: palette and low-depth grey expand, tRNS becomes alpha, 16-bit
  // samples keep their upper byte, grey becomes RGB, missing alpha is 255. No gamma.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * TDecodedImage::kBytesPerPixel)
    png_error(png, "Unexpected row size after transformations");

  // Each pass of an interlaced image adds its pixels to the rows it touches.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, job.Image->ScanLine(static_cast<int32_t>(y)), nullptr);
  // The chunks after the image data up to IEND, so that a file cut short fails too.
  png_read_end(png, nullptr);
}

bool RunDecode(TPngJob& job) {
  if (setjmp(job.Jump)) return false;
  Decode(job);
  return true;
}

struct TPngJobDelete {
  void operator()(TPngJob* job) const {
    if (job->Png) png_destroy_read_struct(&job->Png, job->Info ? &job->Info : nullptr, nullptr);
    delete job;
  }
};

}  // namespace

void TPngReader::Read(TStream& stream, TDecodedImage& image) {
  std::unique_ptr<TPngJob, TPngJobDelete> job(new (std::nothrow) TPngJob{});
  if (!job) RaiseDecoderOutOfMemory("PNG", 0, 0);
  job->Stream = &stream;
  job->Image = &image;
  // Creation reports its own failures by answering null; it does not call OnPngError.
  job->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), OnPngError, OnPngWarning);
  if (!job->Png) RaiseDecoderOutOfMemory("PNG", 0, 0);
  job->Info = png_create_info_struct(job->Png);
  if (!job->Info) RaiseDecoderOutOfMemory("PNG", 0, 0);

  if (RunDecode(*job)) return;
  if (job->StreamError) std::rethrow_exception(job->StreamError);
  throw Exception(job->Message);
}
