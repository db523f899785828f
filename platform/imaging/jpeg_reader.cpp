#include "platform/imaging/jpeg_reader.h"

#include "platform/runtime/exception.h"

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports every error through error_exit, which must not return. Ours formats
// libjpeg's message and longjmps back to the setjmp in RunDecode. Nothing between that
// setjmp and libjpeg holds an object with a destructor: all state of one decode lives
// in a TJpegJob that the C++ caller owns, and the C++ exception is raised only after
// control is back there.

namespace {

constexpr size_t kInputChunkSize = 64 * 1024;
// Rows handed to libjpeg per call; its output buffer is at most this many rows high.
constexpr int kRowsPerRead = 8;

struct TJpegJob {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Errors;
  jpeg_source_mgr Source;
  std::jmp_buf Jump;
  TStream* Stream;
  TDecodedImage* Image;
  bool Created;
  // An exception raised by the stream while libjpeg was reading; raised again, in
  // place of a libjpeg message, once the decode has been unwound.
  std::exception_ptr StreamError;
  char Message[JMSG_LENGTH_MAX];
  JOCTET Input[kInputChunkSize];
};

TJpegJob& JobOf(j_common_ptr info) { return *static_cast<TJpegJob*>(info->client_data); }
TJpegJob& JobOf(j_decompress_ptr info) { return *static_cast<TJpegJob*>(info->client_data); }

[[noreturn]] void ExitWithMessage(j_common_ptr info) {
  TJpegJob& job = JobOf(info);
  if (info->err->msg_code == JERR_OUT_OF_MEMORY) {
    // libjpeg's own text ("Insufficient memory (case 4)") does not say for what.
    WriteDecoderOutOfMemory(job.Message, sizeof job.Message, "JPEG", job.Info.image_width, job.Info.image_height);
  } else {
    (*info->err->format_message)(info, job.Message);
  }
  std::longjmp(job.Jump, 1);
}

// libjpeg only warns about data that ends too soon or is corrupt, and then fills the rest
// of the image with grey. A truncated download must not show as a half-grey strip.
// Stray bytes between two segments (JWRN_EXTRANEOUS_DATA) are skipped and lose nothing
// of the image: that warning is no failure.
bool IsDamagedDataWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_BOGUS_ICC:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  if (IsDamagedDataWarning(info->err->msg_code)) ExitWithMessage(info);
  info->err->num_warnings++;
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
  TJpegJob& job = JobOf(info);
  size_t count = 0;
  try {
    count = job.Stream->Read(job.Input, kInputChunkSize);
  } catch (...) {
    job.StreamError = std::current_exception();
  }
  if (job.StreamError) std::longjmp(job.Jump, 1);
  if (count == 0) {
    info->err->msg_code = JWRN_JPEG_EOF;
    ExitWithMessage(reinterpret_cast<j_common_ptr>(info));
  }
  job.Source.next_input_byte = job.Input;
  job.Source.bytes_in_buffer = count;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& source = JobOf(info).Source;
  size_t rest = static_cast<size_t>(count);
  while (rest > source.bytes_in_buffer) {
    rest -= source.bytes_in_buffer;
    FillInputBuffer(info);
  }
  source.next_input_byte += rest;
  source.bytes_in_buffer -= rest;
}

// Adobe writes CMYK inverted: a stored 255 is no ink. So red = C × K / 255, and so on.
void CmykToRgba(uint8_t* pixel, int32_t count) {
  for (int32_t i = 0; i < count; ++i, pixel += 4) {
    const unsigned k = pixel[3];
    pixel[0] = static_cast<uint8_t>((pixel[0] * k + 127) / 255);
    pixel[1] = static_cast<uint8_t>((pixel[1] * k + 127) / 255);
    pixel[2] = static_cast<uint8_t>((pixel[2] * k + 127) / 255);
    pixel[3] = 255;
  }
}

// Every libjpeg call of one decode; any of them may longjmp out of here.
void Decode(TJpegJob& job) {
  j_decompress_ptr info = &job.Info;
  jpeg_create_decompress(info);
  job.Created = true;
  info->src = &job.Source;

  jpeg_read_header(info, TRUE);
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // Sized before decompression starts, so that a header with an absurd size fails
  // before libjpeg allocates its buffers for it.
  job.Image->SetSize(static_cast<int32_t>(info->image_width), static_cast<int32_t>(info->image_height));
  jpeg_start_decompress(info);
  if (info->output_components != 4 || info->output_width != info->image_width ||
      info->output_height != info->image_height)
    ERREXIT(info, JERR_CONVERSION_NOTIMPL);

  const int32_t width = static_cast<int32_t>(info->output_width);
  while (info->output_scanline < info->output_height) {
    const JDIMENSION first = info->output_scanline;
    JSAMPROW rows[kRowsPerRead];
    JDIMENSION rowCount = 0;
    while (rowCount < kRowsPerRead && first + rowCount < info->output_height) {
      rows[rowCount] = job.Image->ScanLine(static_cast<int32_t>(first + rowCount));
      ++rowCount;
    }
    const JDIMENSION read = jpeg_read_scanlines(info, rows, rowCount);
    if (cmyk)
      for (JDIMENSION i = 0; i < read; ++i) CmykToRgba(rows[i], width);
  }
  jpeg_finish_decompress(info);
}

bool RunDecode(TJpegJob& job) {
  if (setjmp(job.Jump)) return false;
  Decode(job);
  return true;
}

struct TJpegJobDelete {
  void operator()(TJpegJob* job) const {
    if (job->Created) jpeg_destroy_decompress(&job->Info);
    delete job;
  }
};

}  // namespace

void TJpegReader::Read(TStream& stream, TDecodedImage& image) {
  std::unique_ptr<TJpegJob, TJpegJobDelete> job(new (std::nothrow) TJpegJob{});
  if (!job) RaiseDecoderOutOfMemory("JPEG", 0, 0);
  job->Stream = &stream;
  job->Image = &image;
  job->Info.err = jpeg_std_error(&job->Errors);
  job->Errors.error_exit = ExitWithMessage;
  job->Errors.emit_message = EmitMessage;
  job->Info.client_data = job.get();
  job->Source.init_source = InitSource;
  job->Source.fill_input_buffer = FillInputBuffer;
  job->Source.skip_input_data = SkipInputData;
  job->Source.resync_to_restart = jpeg_resync_to_restart;
  job->Source.term_source = TermSource;

  if (RunDecode(*job)) return;
  if (job->StreamError) std::rethrow_exception(job->StreamError);
  throw Exception(job->Message);
}
