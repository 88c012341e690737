/*
 * Runs ReadFiles with two temporary files as its output streams, then reads each back whole as
 * UTF-8 text.
 */
#include "ReadRun.h"

#include <cstdio>
#include <utility>

TRun Run(const TReadCommand& Command)
{
    std::FILE* Out = std::tmpfile();
    std::FILE* Err = std::tmpfile();
    TRun R;
    R.Read = ReadFiles(Command, Out, Err, &R.Report);
    for (auto [F, Text] : {std::pair{Out, &R.Out}, std::pair{Err, &R.Err}}) {
        // Writing left the position at the end.
        std::rewind(F);
        char Buffer[4096];
        std::size_t N;
        while ((N = std::fread(Buffer, 1, sizeof Buffer, F)) > 0)
            *Text += QString::fromUtf8(Buffer, int(N));
        std::fclose(F);
    }
    return R;
}
