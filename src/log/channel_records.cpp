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
using Columns = uchar[kRecordSize][kTile];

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

// Transposes 16 rows of 16 bytes. Each round interleaves row i with row i + 8, which rotates
// the eight bits of a byte's (row, column) index by one; four rounds swap row and column.
void transpose16(__m128i r[16])
{
    for (int round = 0; round < 4; ++round) {
        __m128i t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(r[i], r[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(r[i], r[i + 8]);
        }
        std::copy_n(t, 16, r);
    }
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
    for (; i + kGroup <= count; i += kGroup) {
        __m128i r[16];
        for (int k = 0; k < kRecordSize; ++k)
            r[k] = load(columns + k * stride + i);
        r[15] = _mm_setzero_si128();
        transpose16(r);
        // Each row's sixteenth byte is the next record's first, written again by the next row;
        // the last row's fifteen bytes go through a copy so nothing past the group is written.
        uchar* p = records + i * kRecordSize;
        for (int k = 0; k < 15; ++k)
            store(p + k * kRecordSize, r[k]);
        alignas(16) uchar last[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), r[15]);
        std::memcpy(p + 15 * kRecordSize, last, kRecordSize);
    }
#endif
    for (; i < count; ++i) {
        for (int k = 0; k < kRecordSize; ++k)
            records[i * kRecordSize + k] = columns[k * stride + i];
    }
}

void writeRecords(const TLogChannels& ch, qint64 first, qint64 count, uchar* out)
{
    alignas(16) Columns columns;
    for (qint64 done = 0; done < count; done += kTile) {
        const qsizetype n = qsizetype(std::min<qint64>(kTile, count - done));
        for (const RecordField& f : logfile::kFields)
            encodeField(fieldChannel(ch, f), f, qsizetype(first + done), n, columns);
        fromColumns(&columns[0][0], kTile, n, out + done * kRecordSize);
    }
}

namespace {

// Appends `count` records through byte columns, a tile at a time.
void appendThroughColumns(TLogChannels& ch, const uchar* in, qint64 count, int recordSize)
{
    alignas(16) Columns columns;
    for (qint64 done = 0; done < count; done += kTile) {
        const qsizetype n = qsizetype(std::min<qint64>(kTile, count - done));
        toColumns(in + done * recordSize, n, recordSize, &columns[0][0], kTile);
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
// is stored in 32 bits (widened), which only the columns path writes.
bool directOutputs(TLogChannels& ch, DirectOutputs& outs)
{
    using E = SampleChannel::Element;
    bool all = true;
    for (std::size_t o = 0; o < kOutputCount; ++o) {
        SampleChannel& c = outputChannel(ch, kOutputs[o]);
        const E e = c.element();
        all = all && e != E::I32 && holds(e, kOutputs[o].Field.Kind);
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
        __m128i r[16];
        loadGroup(in + g * kGroup * kRecordSize, r);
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

// Appends as many of `count` 15-byte records as come in whole groups of 16, decoded a tile at a
// time into 8- or 16-bit samples and copied to the channels; returns how many.
qint64 appendDirect(TLogChannels& ch, const uchar* in, qint64 count)
{
    DirectOutputs outs;
    if (!directOutputs(ch, outs))
        return 0;
    alignas(64) quint16 staged[kOutputCount][kTile];
    for (std::size_t o = 0; o < kOutputCount; ++o)
        outs[o].To = staged[o];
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
