#pragma once

// What the reader will decode: a picture's size read from its file's header before any decoder allocates it, so
// that a file claiming a huge picture (a PNG of 40000 by 40000 black pixels is a few megabytes) is refused at once.

#include <string>

// The largest picture, in pixels, the reader decodes: a hundred megapixels (a photo of 12 megapixels is an eighth
// of it), some 300 MB as OpenCV decodes it.
constexpr double PictureLimitPixels = 100e6;

// The width and height a PNG or JPEG file's header gives; false where the file is neither or its header is cut
// short.
bool PictureSize(const std::string& Path, long& Width, long& Height);
