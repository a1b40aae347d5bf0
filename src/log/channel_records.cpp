#include "log/channel_records.h"

#include <array>
#include <cstring>
#include <utility>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace channelrecords {

namespace {

using logfile::FieldKind;
using logfile::kRecordSize;
using logfile::RecordField;

// Records encoded or decoded at a time: their byte columns stay in the second-level cache, and
// each channel is read or written in runs long enough for the prefetcher.
constexpr qsizetype kTile = 4096;
// Columns lie a cache line more than a tile apart: at exactly 4 KiB apart, the fifteen columns a
// transposition reads or writes at once would all fall in one set of the first-level cache.
constexpr qsizetype kColumnStride = kTile + 64;
using Columns = uchar[kRecordSize][kColumnStride];

#if defined(__SSE2__)
constexpr qsizetype kGroup = 16;

__m128i load(const uchar* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void store(uchar* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Rows 8h .. 8h + 7 of the transposition of 16 rows of 16 bytes, row(k) giving row k. The first
// round interleaves row i with row i + 8, which sorts columns 8h .. 8h + 7 into eight rows of
// their own; three rounds among those, row i with row i + 4, finish them. Each round rotates the
// bits of a byte's (row, column) index by one, so four swap row and column. The two halves are
// independent, which keeps each within the processor's registers.
template <int H, class Row>
void transposeHalf(Row row, __m128i out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = H == 0 ? _mm_unpacklo_epi8(row(i), row(i + 8)) : _mm_unpackhi_epi8(row(i), row(i + 8));
    for (int round = 0; round < 3; ++round) {
        __m128i t[8];
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(out[i], out[i + 4]);
            t[2 * i + 1] = _mm_unpackhi_epi8(out[i], out[i + 4]);
        }
        std::copy_n(t, 8, out);
    }
}

// Transposes 16 rows of 16 bytes.
void transpose16(__m128i r[16])
{
    const auto row = [r](int k) { return r[k]; };
    __m128i lo[8], hi[8];
    transposeHalf<0>(row, lo);
    transposeHalf<1>(row, hi);
    std::copy_n(lo, 8, r);
    std::copy_n(hi, 8, r + 8);
}

// The 16 records of 15 bytes at p as byte columns: r[k] holds byte k of each record.
void loadGroup(const uchar* p, __m128i r[16])
{
    for (int k = 0; k < 15; ++k)
        r[k] = load(p + k * kRecordSize);
    // The last record's row ends with the record itself: read from one byte earlier and
    // shift, so nothing past the group is read.
    r[15] = _mm_srli_si128(load(p + 15 * kRecordSize - 1), 1);
    transpose16(r);
}

// Stores 16 records of 15 bytes at p from their byte columns, row(k) giving column k (k < 15).
// Each transposed row's sixteenth byte is the next record's first, written again by the next
// row; the last row goes through a copy so nothing past the group is written.
template <class Row>
void storeGroup(Row row, uchar* p)
{
    const auto rows = [&](int k) { return k < kRecordSize ? row(k) : _mm_setzero_si128(); };
    __m128i r[8];
    transposeHalf<0>(rows, r);
    for (int k = 0; k < 8; ++k)
        store(p + k * kRecordSize, r[k]);
    transposeHalf<1>(rows, r);
    for (int k = 0; k < 7; ++k)
        store(p + (8 + k) * kRecordSize, r[k]);
    alignas(16) uchar last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), r[7]);
    std::memcpy(p + 15 * kRecordSize, last, kRecordSize);
}
#endif

// The channel's element holds every value the field can carry.
bool holds(SampleChannel::Element e, FieldKind kind)
{
    using E = SampleChannel::Element;
    switch (kind) {
    case FieldKind::Byte:
        return true;
    case FieldKind::Angle:
        return e == E::U16 || e == E::I32;
    case FieldKind::Signed:
        return e == E::I16 || e == E::I32;
    }
    return false;
}

// The direct paths read and write the channel's elements in place: 8 or 16 bits wide, holding
// every value of the field.
bool direct(SampleChannel::Element e, FieldKind kind)
{
    return e != SampleChannel::Element::I32 && holds(e, kind);
}

// Calls f with the kind as a compile-time constant, so a loop over one field's values carries
// no switch.
template <class F>
void withKind(FieldKind kind, F&& f)
{
    switch (kind) {
    case FieldKind::Byte:
        return f(std::integral_constant<FieldKind, FieldKind::Byte>{});
    case FieldKind::Angle:
        return f(std::integral_constant<FieldKind, FieldKind::Angle>{});
    case FieldKind::Signed:
        return f(std::integral_constant<FieldKind, FieldKind::Signed>{});
    }
}

// The field a record is written from: the angle comes from its live channel.
const SampleChannel& fieldChannel(const TLogChannels& ch, const RecordField& f)
{
    return f.Kind == FieldKind::Angle ? ch.Live[kAngleLiveChannel] : ch.Log[f.Channel];
}

// Where decoded records go: each field into its log channel, the angle also into live channel 1.
struct Output {
    RecordField Field;
    bool Live;  // the angle's copy in the live channel
};
constexpr std::size_t kOutputCount = std::size(logfile::kFields) + 1;
constexpr auto kOutputs = [] {
    std::array<Output, kOutputCount> out{};
    std::size_t n = 0;
    for (const RecordField& f : logfile::kFields) {
        out[n++] = {f, false};
        if (f.Kind == FieldKind::Angle)
            out[n++] = {f, true};
    }
    return out;
}();

SampleChannel& outputChannel(TLogChannels& ch, const Output& o)
{
    return o.Live ? ch.Live[kAngleLiveChannel] : ch.Log[o.Field.Channel];
}

// Appends the field's values of `n` decoded records to `to`; zeros when `columns` is null (a
// field the older records do not carry).
void appendField(SampleChannel& to, const RecordField& f, const Columns* columns, qsizetype n)
{
    Q_ASSERT(holds(to.element(), f.Kind));
    if (!columns) {
        to.appendBlock(n, [](auto* out, qsizetype run) { std::fill_n(out, run, 0); });
        return;
    }
    const uchar* a = (*columns)[f.Offset];
    const uchar* b = (*columns)[f.Kind == FieldKind::Byte ? f.Offset : f.Offset + 1];
    withKind(f.Kind, [&](auto kind) {
        to.appendBlock(n, [&](auto* out, qsizetype run) {
            using T = std::remove_pointer_t<decltype(out)>;
            for (qsizetype i = 0; i < run; ++i)
                out[i] = static_cast<T>(logfile::fieldValue(kind, a[i], b[i]));
            a += run;
            b += run;
        });
    });
}

// Encodes the field's values of samples first .. first + n - 1 into its columns.
void encodeField(const SampleChannel& from, const RecordField& f, qsizetype first, qsizetype n, Columns& columns)
{
    uchar* a = columns[f.Offset];
    uchar* b = columns[f.Kind == FieldKind::Byte ? f.Offset : f.Offset + 1];
    withKind(f.Kind, [&](auto kind) {
        from.forEachRun(first, n, [&](const auto* in, qsizetype run) {
            for (qsizetype i = 0; i < run; ++i) {
                a[i] = logfile::fieldFirstByte(kind, in[i]);
                if constexpr (decltype(kind)::value != FieldKind::Byte)
                    b[i] = logfile::fieldSecondByte(kind, in[i]);
            }
            a += run;
            b += run;
        });
    });
}

}  // namespace

void toColumns(const uchar* records, qsizetype count, int recordSize, uchar* columns, qsizetype stride)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    if (recordSize == kRecordSize) {
        for (; i + kGroup <= count; i += kGroup) {
            __m128i r[16];
            loadGroup(records + i * kRecordSize, r);
            for (int k = 0; k < kRecordSize; ++k)
                store(columns + k * stride + i, r[k]);
        }
    }
#endif
    for (; i < count; ++i) {
        for (int k = 0; k < recordSize; ++k)
            columns[k * stride + i] = records[i * recordSize + k];
    }
}

void fromColumns(const uchar* columns, qsizetype stride, qsizetype count, uchar* records)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + kGroup <= count; i += kGroup)
        storeGroup([&](int k) { return load(columns + k * stride + i); }, records + i * kRecordSize);
#endif
    for (; i < count; ++i) {
        for (int k = 0; k < kRecordSize; ++k)
            records[i * kRecordSize + k] = columns[k * stride + i];
    }
}

namespace {

// Encodes samples first .. first + count - 1 through byte columns, a tile at a time.
void writeThroughColumns(const TLogChannels& ch, qint64 first, qint64 count, uchar* out)
{
    alignas(16) Columns columns;
    for (qint64 done = 0; done < count; done += kTile) {
        const qsizetype n = qsizetype(std::min<qint64>(kTile, count - done));
        for (const RecordField& f : logfile::kFields)
            encodeField(fieldChannel(ch, f), f, qsizetype(first + done), n, columns);
        fromColumns(&columns[0][0], kColumnStride, n, out + done * kRecordSize);
    }
}

// Appends `count` records through byte columns, a tile at a time.
void appendThroughColumns(TLogChannels& ch, const uchar* in, qint64 count, int recordSize)
{
    alignas(16) Columns columns;
    for (qint64 done = 0; done < count; done += kTile) {
        const qsizetype n = qsizetype(std::min<qint64>(kTile, count - done));
        toColumns(in + done * recordSize, n, recordSize, &columns[0][0], kColumnStride);
        for (const Output& o : kOutputs) {
            const Columns* carried = recordSize == kRecordSize || o.Field.InOldRecords ? &columns : nullptr;
            appendField(outputChannel(ch, o), o.Field, carried, n);
        }
    }
}

#if defined(__SSE2__)
// A channel that 15-byte records are decoded for straight from the transposed bytes, in its own
// element type: a byte field in 8 or 16 bits, the angle in 16, a signed field in signed 16.
struct DirectOutput {
    SampleChannel* Channel = nullptr;
    bool Wide = false;   // 16-bit elements
    void* To = nullptr;  // where its samples are staged
};
using DirectOutputs = std::array<DirectOutput, kOutputCount>;

// The channels of a record as direct outputs, in the order of kOutputs; false when one of them
// is not direct (widened to 32 bits), which only the columns path writes.
bool directOutputs(TLogChannels& ch, DirectOutputs& outs)
{
    using E = SampleChannel::Element;
    bool all = true;
    for (std::size_t o = 0; o < kOutputCount; ++o) {
        SampleChannel& c = outputChannel(ch, kOutputs[o]);
        const E e = c.element();
        all = all && direct(e, kOutputs[o].Field.Kind);
        outs[o] = {&c, e != E::U8, nullptr};
    }
    return all;
}

void put(void* to, qsizetype i, __m128i v)
{
    _mm_store_si128(static_cast<__m128i*>(to) + i, v);
}

// Stores output O's values of group g from the group's byte columns r.
template <std::size_t O>
void decodeOutput(const __m128i r[16], const DirectOutput& out, qsizetype g)
{
    if constexpr (kOutputs[O].Live)
        return;  // the angle's copy is staged once, with its log channel
    constexpr RecordField f = kOutputs[O].Field;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = r[f.Offset];
    __m128i lo, hi;
    if constexpr (f.Kind == FieldKind::Byte) {
        if (!out.Wide) {
            put(out.To, g, a);
            return;
        }
        lo = _mm_unpacklo_epi8(a, zero);
        hi = _mm_unpackhi_epi8(a, zero);
    } else if constexpr (f.Kind == FieldKind::Angle) {
        // Big-endian: the first byte is the high one.
        const __m128i b = r[f.Offset + 1];
        lo = _mm_unpacklo_epi8(b, a);
        hi = _mm_unpackhi_epi8(b, a);
    } else {
        // -m is (m ^ mask) - mask with the mask all ones where the sign byte is not 0.
        const __m128i negative = _mm_xor_si128(_mm_cmpeq_epi8(r[f.Offset + 1], zero), _mm_set1_epi8(-1));
        const __m128i maskLo = _mm_unpacklo_epi8(negative, negative);
        const __m128i maskHi = _mm_unpackhi_epi8(negative, negative);
        lo = _mm_sub_epi16(_mm_xor_si128(_mm_unpacklo_epi8(a, zero), maskLo), maskLo);
        hi = _mm_sub_epi16(_mm_xor_si128(_mm_unpackhi_epi8(a, zero), maskHi), maskHi);
    }
    put(out.To, 2 * g, lo);
    put(out.To, 2 * g + 1, hi);
}

// Decodes `count` records (a multiple of 16) into the outputs' staging, 16-byte aligned; each
// output's kind is known when compiling, so a group takes no branch per output.
void decodeGroups(const uchar* in, qsizetype count, const DirectOutputs& outs)
{
    for (qsizetype g = 0; g < count / kGroup; ++g) {
        const uchar* group = in + g * kGroup * kRecordSize;
        // The records a kilobyte ahead are asked for now, to the first-level cache only (they are
        // read once): the processor's own prefetching stops at each 4 KiB page. A prefetch is
        // only a hint and never faults, so it may reach past the records' end (hence the
        // address computed as a number).
        for (int line = 0; line < 4; ++line)
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<quintptr>(group) + 1024 + 64 * line), _MM_HINT_NTA);
        __m128i r[16];
        loadGroup(group, r);
        [&]<std::size_t... O>(std::index_sequence<O...>) {
            (decodeOutput<O>(r, outs[O], g), ...);
        }(std::make_index_sequence<kOutputCount>());
    }
}

// Copies `bytes` from `from` to `to` past the caches where both are 16-byte aligned: a loaded
// log is far larger than the caches, and a store that first reads its line costs twice.
void copyOut(void* to, const void* from, qsizetype bytes)
{
    if ((reinterpret_cast<quintptr>(to) | reinterpret_cast<quintptr>(from) | quintptr(bytes)) % 16 != 0) {
        std::memcpy(to, from, std::size_t(bytes));
        return;
    }
    auto* out = static_cast<__m128i*>(to);
    const auto* in = static_cast<const __m128i*>(from);
    for (qsizetype i = 0; i < bytes / 16; ++i)
        _mm_stream_si128(out + i, _mm_load_si128(in + i));
}

// A field that records are encoded from straight out of its channel: 8-bit samples for a byte
// field, else 16-bit ones (signed for a signed field).
struct DirectInput {
    const SampleChannel* Channel = nullptr;
    bool Wide = false;  // 16-bit samples
    const void* From = nullptr;
};
constexpr std::size_t kFieldCount = std::size(logfile::kFields);
using DirectInputs = std::array<DirectInput, kFieldCount>;

// The fields' channels as direct inputs, in the order of kFields; false when one of them is not
// direct, which only the columns path reads.
bool directInputs(const TLogChannels& ch, DirectInputs& ins)
{
    using E = SampleChannel::Element;
    bool all = true;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const RecordField& f = logfile::kFields[i];
        const SampleChannel& c = fieldChannel(ch, f);
        const E e = c.element();
        all = all && direct(e, f.Kind);
        ins[i] = {&c, e != E::U8, nullptr};
    }
    return all;
}

// The low bytes of sixteen 16-bit values.
__m128i lowBytes(__m128i lo, __m128i hi)
{
    const __m128i mask = _mm_set1_epi16(0xff);
    return _mm_packus_epi16(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
}

// Puts field F's bytes of the 16 samples from sample i of its input into the group's columns.
template <std::size_t F>
void encodeInput(const DirectInput& in, qsizetype i, __m128i columns[16])
{
    constexpr RecordField f = logfile::kFields[F];
    if constexpr (f.Kind == FieldKind::Byte) {
        if (!in.Wide) {
            columns[f.Offset] = load(static_cast<const uchar*>(in.From) + i);
            return;
        }
    }
    const auto* from = static_cast<const quint16*>(in.From) + i;
    const __m128i lo = load(reinterpret_cast<const uchar*>(from));
    const __m128i hi = load(reinterpret_cast<const uchar*>(from + 8));
    if constexpr (f.Kind == FieldKind::Byte) {
        columns[f.Offset] = lowBytes(lo, hi);
    } else if constexpr (f.Kind == FieldKind::Angle) {
        columns[f.Offset] = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        columns[f.Offset + 1] = lowBytes(lo, hi);
    } else {
        // |m| is (m ^ sign) - sign with the sign all ones for a negative m; the low byte of
        // |-32768| is 0, as for 32 bits.
        const __m128i signLo = _mm_srai_epi16(lo, 15);
        const __m128i signHi = _mm_srai_epi16(hi, 15);
        columns[f.Offset] = lowBytes(_mm_sub_epi16(_mm_xor_si128(lo, signLo), signLo),
                                     _mm_sub_epi16(_mm_xor_si128(hi, signHi), signHi));
        columns[f.Offset + 1] = _mm_and_si128(_mm_packs_epi16(signLo, signHi), _mm_set1_epi8(char(0x80)));
    }
}

// Encodes `count` records (a multiple of 16) from the inputs' samples; each field's kind is
// known when compiling, so a group takes no branch per field.
void encodeGroups(const DirectInputs& ins, qsizetype count, uchar* out)
{
    for (qsizetype i = 0; i < count; i += kGroup) {
        alignas(16) __m128i columns[16];
        [&]<std::size_t... F>(std::index_sequence<F...>) {
            (encodeInput<F>(ins[F], i, columns), ...);
        }(std::make_index_sequence<kFieldCount>());
        storeGroup([&](int k) { return columns[k]; }, out + i * kRecordSize);
    }
}

// Encodes samples first .. first + count - 1 straight from the channels, all but a chunk's last
// few samples short of a group, which go through the columns; false when a channel is stored
// in a way only the columns path reads.
bool writeDirect(const TLogChannels& ch, qint64 first, qint64 count, uchar* out)
{
    DirectInputs ins;
    if (!directInputs(ch, ins))
        return false;
    constexpr qsizetype kChunk = SampleChannel::kChunkSize;
    for (qint64 done = 0; done < count;) {
        const qsizetype at = qsizetype(first + done);
        // Every channel's chunks start at the same samples, so the run is one chunk's part.
        const qsizetype run = qsizetype(std::min<qint64>(kChunk - at % kChunk, count - done));
        const qsizetype groups = run / kGroup * kGroup;
        for (DirectInput& in : ins)
            in.Channel->forEachRun(at, run, [&](const auto* from, qsizetype) { in.From = from; });
        encodeGroups(ins, groups, out + done * kRecordSize);
        writeThroughColumns(ch, at + groups, run - groups, out + (done + groups) * kRecordSize);
        done += run;
    }
    return true;
}

// Appends as many of `count` 15-byte records as come in whole groups of 16, decoded a tile at a
// time into 8- or 16-bit samples and copied to the channels; returns how many.
qint64 appendDirect(TLogChannels& ch, const uchar* in, qint64 count)
{
    DirectOutputs outs;
    if (!directOutputs(ch, outs))
        return 0;
    // A cache line between outputs, as between columns; the angle's live copy comes from its log
    // channel's samples, the output before it.
    alignas(64) quint16 staged[kOutputCount][kTile + 32];
    for (std::size_t o = 0; o < kOutputCount; ++o)
        outs[o].To = staged[kOutputs[o].Live ? o - 1 : o];
    qint64 done = 0;
    for (; count - done >= kGroup;) {
        const qsizetype run = std::min<qint64>(kTile, (count - done) / kGroup * kGroup);
        decodeGroups(in + done * kRecordSize, run, outs);
        for (const DirectOutput& out : outs) {
            const auto* from = static_cast<const uchar*>(out.To);
            out.Channel->appendBlock(run, [&](auto* to, qsizetype m) {
                const qsizetype bytes = m * qsizetype(sizeof(*to));
                copyOut(to, from, bytes);
                from += bytes;
            });
        }
        done += run;
    }
    // The streaming stores are seen by other threads before the channel lock is let go.
    _mm_sfence();
    return done;
}
#endif

}  // namespace

void writeRecords(const TLogChannels& ch, qint64 first, qint64 count, uchar* out)
{
#if defined(__SSE2__)
    if (writeDirect(ch, first, count, out))
        return;
#endif
    writeThroughColumns(ch, first, count, out);
}

void appendRecords(TLogChannels& ch, const uchar* in, qint64 count, int recordSize)
{
    qint64 done = 0;
#if defined(__SSE2__)
    if (recordSize == kRecordSize)
        done = appendDirect(ch, in, count);
#endif
    appendThroughColumns(ch, in + done * recordSize, count - done, recordSize);
}

}  // namespace channelrecords
