#pragma once

#include "platform/ui/gobject_ref.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>
#include <vector>

// Reads the images of a Windows icon file (.ico) held in `bytes`, in the order of its
// directory. Entries stored as PNG are read as PNG; entries stored as 32-bit DIBs
// (bottom-up BGRA rows, then the 1-bit AND mask) are decoded here, their alpha taken
// from the AND mask when every alpha byte is 0. Entries of other depths are skipped.
// Raises Exception when the directory or an entry reaches past the data or an image
// cannot be read.
std::vector<TGObjectRef<GdkPixbuf>> ReadIconImages(std::string_view bytes);
