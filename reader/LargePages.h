#pragma once

// A picture of a phone's camera is 12 megapixels, and the reader holds it in floats: over 100 MB a copy. Taken
// from the kernel in pages of 4 KB, such a buffer costs a page fault every 4 KB the first time it is written, which
// on a virtual machine takes longer than the reading itself. Large buffers are asked for in the kernel's large
// pages (2 MB) instead, where it has them.

// Makes OpenCV allocate the buffers of large pictures so, for every cv::Mat created after it. Call once, before
// any picture is read.
void UseLargePagesForPictures();
