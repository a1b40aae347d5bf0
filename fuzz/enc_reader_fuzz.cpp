// The firmware file reader, fed any text: the image it reads, the checks before anything is
// sent, and the block exchange over an image that passed them.
#include "converter/firmware_image.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray image = firmware::parseEncText(text);
    FUZZ_CHECK(image.size() <= firmware::kMaxImageBytes + 1);
    // Every byte takes at least one character of the text.
    FUZZ_CHECK(image.size() <= text.size());
    // The image written as pairs reads back the same.
    FUZZ_CHECK(firmware::parseEncText(image.toHex(' ')) == image);

    const QString problem = firmware::imageProblem(image);
    if (!problem.isEmpty())
        return 0;
    FUZZ_CHECK(!image.isEmpty() && image.size() <= firmware::kMaxImageBytes);
    // A sound image is sent whole, block after block, when every block is accepted.
    firmware::FirmwareBlocks blocks(image);
    QByteArray sent;
    int lastPercent = -1;
    for (;;) {
        FUZZ_CHECK(blocks.Percent() >= lastPercent && blocks.Percent() <= 100);
        lastPercent = blocks.Percent();
        const QByteArray block = blocks.CurrentBlock();
        FUZZ_CHECK(block.size() >= 2 && block.size() == blocks.BlockLength());
        sent += block;
        const auto outcome = blocks.Answer(0x11);
        if (outcome == firmware::FirmwareBlocks::Outcome::Done)
            break;
        FUZZ_CHECK(outcome == firmware::FirmwareBlocks::Outcome::Next);
    }
    FUZZ_CHECK(sent == image);
    FUZZ_CHECK(blocks.Percent() == 100);
    return 0;
}
