#include "platform/imaging/image_reader.h"

TImageReader::~TImageReader() = default;
