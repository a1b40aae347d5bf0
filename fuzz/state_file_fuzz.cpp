// The config.cfg reader, fed the bytes of a file: whatever it decodes (the fields read before a
// failure, the defaults after) must encode to a file that decodes whole to the same state.
#include "app/core/program_state_codec.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodedProgramState first = decodeProgramState(bytes);
    FUZZ_CHECK(first.FieldsRead >= 0 && first.FieldsRead <= int(StateField::Count));
    FUZZ_CHECK(first.complete() == first.Error.isEmpty());

    const QByteArray written = encodeProgramState(first.State);
    const DecodedProgramState second = decodeProgramState(written);
    FUZZ_CHECK(second.complete());
    FUZZ_CHECK(second.State == first.State);
    FUZZ_CHECK(encodeProgramState(second.State) == written);
    return 0;
}
