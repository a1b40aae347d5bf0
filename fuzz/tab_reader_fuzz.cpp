// The .tab reader, fed the start of a file as loading reads it: the values, brought within
// their limits as loading does, the notice that lists the changes, and the file written back.
#include "converter/tab_file.h"
#include "converter/tps_params.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, kTabFileReadLimit)));
    const TabFileContents contents = decodeTabFile(head);
    if (head.size() == kTabFileSize)
        FUZZ_CHECK(encodeTabFile(contents.values) == head);
    FUZZ_CHECK(contents.resetSettings == (head.size() < 257));

    TpsSet set = contents.values;
    const QVector<LimitChange> changes = bringWithinLimits(set);
    for (const LimitChange& c : changes) {
        FUZZ_CHECK(c.index >= 0 && c.index < kTpsCount);
        FUZZ_CHECK(c.before == contents.values[c.index] && c.after == set[c.index]);
        FUZZ_CHECK(c.before != c.after);
    }
    if (!changes.isEmpty())
        FUZZ_CHECK(!limitChangesText(changes).isEmpty());
    TpsSet again = set;
    FUZZ_CHECK(bringWithinLimits(again).isEmpty());

    // What is then saved reads back as the same values.
    FUZZ_CHECK(decodeTabFile(encodeTabFile(set)).values == set);
    for (bool counts : {false, true})
        FUZZ_CHECK(tpsCaptions(set, counts).size() == kTpsControlCount - 1);
    return 0;
}
