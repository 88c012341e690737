#include "PictureFile.h"

#include <cstdint>
#include <fstream>

namespace {

long BigEndian(const unsigned char* P, int Bytes)
{
    long V = 0;
    for (int I = 0; I < Bytes; ++I)
        V = V << 8 | P[I];
    return V;
}

} // namespace

bool PictureSize(const std::string& Path, long& Width, long& Height)
{
    std::ifstream F(Path, std::ios::binary);
    unsigned char Head[24] = {};
    if (!F.read(reinterpret_cast<char*>(Head), 2))
        return false;
    if (Head[0] == 0x89 && Head[1] == 'P') {
        // The signature, then the IHDR chunk: its length, its name, the width and the height.
        if (!F.read(reinterpret_cast<char*>(Head + 2), 22) || Head[12] != 'I' || Head[13] != 'H' || Head[14] != 'D' ||
            Head[15] != 'R')
            return false;
        Width = BigEndian(Head + 16, 4);
        Height = BigEndian(Head + 20, 4);
        return true;
    }
    if (Head[0] != 0xFF || Head[1] != 0xD8)
        return false;
    // A JPEG's segments up to its frame header (a start-of-frame marker other than the Huffman and arithmetic
    // tables' C4, C8 and CC), which holds the height and then the width.
    for (;;) {
        unsigned char Marker[4];
        if (!F.read(reinterpret_cast<char*>(Marker), 2))
            return false;
        if (Marker[0] != 0xFF)
            return false;
        if (Marker[1] == 0xFF) { // fill bytes before a marker
            F.seekg(-1, std::ios::cur);
            continue;
        }
        if (Marker[1] == 0xD8 || Marker[1] == 0x01 || (Marker[1] >= 0xD0 && Marker[1] <= 0xD7))
            continue; // markers without a segment
        if (!F.read(reinterpret_cast<char*>(Marker + 2), 2))
            return false;
        const long Length = BigEndian(Marker + 2, 2);
        if (Length < 2)
            return false;
        const unsigned char M = Marker[1];
        if (M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC) {
            unsigned char Frame[5];
            if (!F.read(reinterpret_cast<char*>(Frame), 5))
                return false;
            Height = BigEndian(Frame + 1, 2);
            Width = BigEndian(Frame + 3, 2);
            return true;
        }
        F.seekg(Length - 2, std::ios::cur);
        if (!F)
            return false;
    }
}
