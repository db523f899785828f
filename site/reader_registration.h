#pragma once

// Adds the comic client's three image readers to the image library's registry, after
// the library's own entries and in this order: "JPEG Image" ("jpg"), "PNG Image"
// ("png") and "GIF Image" ("gif"). Called once, first thing at start-up, before the
// main window exists; every call adds the three entries again. A failure of the
// registry passes on as its Exception.
void RegisterComicImageReaders();
