#pragma once
// Live frames for the stream tests, built by the simulated converter's encoder.
#include "sim/sim_converter.h"

#include <QByteArray>

namespace testsupport {

// Frame n: word 0 = n, word 1 = 2n, word 2 = 4n (O2 reading n), words 3..7 = n + 3 .. n + 7.
inline QByteArray frame(int n, bool badCrc = false)
{
    QByteArray f = sim::SimConverter::frameOf({quint16(n), quint16(2 * n), quint16(4 * n), quint16(n + 3),
                                               quint16(n + 4), quint16(n + 5), quint16(n + 6), quint16(n + 7)});
    if (badCrc)
        f[18] = char(f[18] ^ 0x01);
    return f;
}

inline QByteArray frames(int first, int count)
{
    QByteArray out;
    for (int n = first; n < first + count; ++n)
        out += frame(n);
    return out;
}

}  // namespace testsupport
