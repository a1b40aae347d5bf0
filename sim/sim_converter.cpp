/*
 * Plays the converter's side of the link as a state machine fed one byte at a time. Host bytes are
 * gathered into command words or payloads, and the answers go into one output queue in which every
 * byte has an arrival time. Live frames are not made by a thread: they are added to that queue
 * when the host writes or collects bytes, for all the time passed since. One mutex guards the
 * state, and the private methods expect it to be held already. A receiver sleeps on the condition
 * variable until the next arrival, a write, a break or a wake-up.
 */
#include "sim/sim_converter.h"

#include "platform/bluetooth.h"
#include "platform/clock.h"

#include <algorithm>

namespace sim {

namespace {
// The least gap between acknowledgements; a longer trickle time in the fault script replaces it.
constexpr qint64 kAcknowledgementSpacingMs = 5;
const QByteArray kStopWord(protocol::kStop);

// Low byte first: 931 is 0x03A3 and goes out as A3 03.
void put16(QByteArray& frame, int at, quint16 value)
{
    frame[at] = static_cast<char>(value & 0xFF);
    frame[at + 1] = static_cast<char>(value >> 8);
}
}  // namespace

// The length is given because the reply holds a zero byte, at which a plain C string would end
// after one byte.
SimConverter::SimConverter() : versionReply_("\x03\x00\x12", 3), parameters_(defaultParameters()) {}

protocol::Parameters SimConverter::defaultParameters()
{
    // A plausible factory set: every value within its limits, so a set read from the simulated
    // converter and kept in a .tab file loads back unchanged.
    return {30, 931, 0, 225, 992, 0, 814, 144, 800, 900, 938, 20, 224, 0, 850, 1023, 0};
}

QByteArray SimConverter::liveFrame(qint64 n)
{
    // The throttle sweeps 0..90.0 degrees and back; the outputs follow it.
    const qint64 phase = n % 1800;
    // A triangle wave in tenths of a degree: frame 1000 has phase 1000 and so angle 800. Its words
    // are then 1000, 800, 400, 226, 830, 193, 0, 0. A full sweep takes 1800 frames, 36 seconds at
    // 20 ms each.
    const auto angle = static_cast<quint16>(phase <= 900 ? phase : 1800 - phase);
    return frameOf({static_cast<quint16>(n & 0xFFFF), angle, static_cast<quint16>(200 + (n * 5) % 600),
                    static_cast<quint16>(angle * 255 / 900), static_cast<quint16>(102 + angle * 819 / 900),
                    static_cast<quint16>(921 - angle * 819 / 900), 0, 0});
}

QByteArray SimConverter::frameOf(const std::array<quint16, 8>& words)
{
    // The eight words fill bytes 0 to 15. Bytes 16 and 17 stay zero but count in the check byte,
    // which covers bytes 0 to 17.
    QByteArray frame(protocol::kLiveFrameSize, '\0');
    for (int w = 0; w < 8; ++w)
        put16(frame, 2 * w, words[w]);
    frame[18] = static_cast<char>(protocol::crc8(reinterpret_cast<const quint8*>(frame.constData()), 18));
    return frame;
}

quint64 SimConverter::connect(qint64 nowMs)
{
    std::lock_guard lock(mutex_);
    if (nowMs < awayUntilMs_)
        throw platform::EBluetoothSocketException(QStringLiteral("Connection refused"));
    // A new number makes every socket on an earlier connection fail its next check, even if its
    // link never broke.
    ++connection_;
    broken_ = false;
    output_.clear();
    state_ = State::Word;
    word_.clear();
    // A stream that was running goes on from now, without the frames the dead link swallowed.
    streamStartMs_ = nowMs - framesSent_ * kFramePeriodMs;
    // With 50 frames sent and a connection at 10000, the stream start becomes 9000, so frame 50 is
    // due at 9000 + 51 * 20 = 10020.
    return connection_;
}

bool SimConverter::linkBroken(quint64 connection) const
{
    std::lock_guard lock(mutex_);
    return broken_ || connection != connection_;
}

// Replies still in flight are lost. Callers hold the mutex and must wake the receivers themselves.
// With no time away, a connection at the same millisecond is accepted, since connect refuses only
// times before the limit.
void SimConverter::breakLink(LinkDrop how, qint64 now)
{
    broken_ = true;
    brokenHow_ = how;
    output_.clear();
    awayUntilMs_ = now + std::max<qint64>(faults_.awayAfterDropMs, 0);
}

void SimConverter::dropLink(LinkDrop how, qint64 nowMs)
{
    {
        std::lock_guard lock(mutex_);
        breakLink(how, nowMs);
    }
    changed_.notify_all();
}

QString SimConverter::brokenText() const
{
    std::lock_guard lock(mutex_);
    return brokenHow_ == LinkDrop::Closed ? QStringLiteral("Connection closed by the device")
                                          : QStringLiteral("Connection reset by peer");
}

void SimConverter::hostWrite(const QByteArray& bytes, qint64 nowMs)
{
    {
        std::lock_guard lock(mutex_);
        // Recorded before the link is looked at, so a write on a broken link is listed although
        // none of its bytes is taken.
        writes_.push_back(bytes);
        writeTimes_.push_back(nowMs);
        // Frames due before this write must be queued first: a stop word in it would otherwise
        // lose them, and a reply would overtake them.
        emitFramesDue(nowMs);
        // "fiug" and "fiuk" mean calibration and reference switch only behind a stop word of the same write.
        afterStop_ = false;
        // Payload bytes of a write come one by one; a new command word means the host gave up.
        if (state_ == State::WritePayload && bytes.startsWith(kStopWord)) {
            // The stored parameters are untouched, as they are replaced only after the last
            // payload byte.
            state_ = State::Word;
            payload_.clear();
        }
        // A break ends the loop, and the rest of the write is lost. The second argument counts the
        // current byte too.
        for (qsizetype i = 0; i < bytes.size() && !broken_; ++i) {
            take(static_cast<quint8>(bytes[i]), bytes.size() - i, nowMs);
            // With 3, the third byte is still taken and then the link breaks, which also discards
            // any answer to it. Setting -1 afterwards lets the next connection live.
            if (faults_.dropLinkAfterBytes > 0 && --faults_.dropLinkAfterBytes == 0) {
                faults_.dropLinkAfterBytes = -1;
                breakLink(faults_.linkDrop, nowMs);
            }
        }
    }
    changed_.notify_all();
}

void SimConverter::take(quint8 byte, qsizetype leftInWrite, qint64 now)
{
    switch (state_) {
    case State::Word:
        word_.append(static_cast<char>(byte));
        // Drops leading bytes until the rest can begin a command word, so stray bytes cannot block
        // the next one. After "fif" the first two bytes go and "f" stays, so "fifiuv" is still
        // read as "fiuv".
        while (!word_.isEmpty() && !QByteArrayLiteral("fiu").startsWith(word_.left(3)))
            word_.remove(0, 1);
        if (word_.size() == 4) {
            const char letter = word_[3];
            word_.clear();
            command(letter, now);
        }
        return;
    case State::WritePayload: {
        // The position of this byte in the payload, from 0. At the scripted position the echo has
        // all its bits inverted or is left out; the byte itself is stored as received either way.
        const auto index = static_cast<int>(payload_.size());
        payload_.append(static_cast<char>(byte));
        if (index != faults_.echoFaultAt || faults_.echoFault == EchoFault::None)
            reply(QByteArray(1, static_cast<char>(byte)), now);
        else if (faults_.echoFault == EchoFault::Wrong)
            reply(QByteArray(1, static_cast<char>(byte ^ 0xFF)), now);
        if (payload_.size() == protocol::kParameterBytes) {
            auto values = protocol::decodeParameters(payload_);
            if (faults_.wrongStoredIndex >= 0 && faults_.wrongStoredIndex < protocol::kParameterCount)
                ++values[faults_.wrongStoredIndex];
            parameters_ = values;
            // Storing takes a moment: the acknowledgements come one by one after the last echo.
            const qint64 spacing = std::max(faults_.trickleMs, kAcknowledgementSpacingMs);
            // With no delay or trickle and the last byte taken at 1000, the acknowledgements
            // arrive at 1005, 1010 and so on.
            if (!faults_.silent)
                queue(QByteArray(std::max(faults_.acknowledgements, 0), '\x06'), now + faults_.replyDelayMs + spacing,
                      spacing);
            state_ = State::Word;
        }
        return;
    }
    case State::Payload:
        // 0 means not yet decided. The choice rests on what is left of this write, so a full set
        // split over two writes would be taken as a single byte.
        if (payloadLength_ == 0)  // "fiub" carries all parameters or a single byte in its second write
            payloadLength_ = leftInWrite >= protocol::kParameterBytes ? protocol::kParameterBytes : 1;
        payload_.append(static_cast<char>(byte));
        if (payload_.size() == payloadLength_)
            finishPayload();
        return;
    case State::Firmware:
        payload_.append(static_cast<char>(byte));
        if (payload_.size() == 2 && payload_ == QByteArrayLiteral("fi")) {
            // Not a block length: the update is over and a command word begins.
            state_ = State::Word;
            // As a length these two bytes would mean 26217, so a block of that size cannot be
            // sent. They are kept as the start of the word, which "u" and a letter then complete.
            word_ = payload_;
            payload_.clear();
            return;
        }
        if (payload_.size() >= 2) {
            // The length is big-endian and does not count its own two bytes: a header of 01 00
            // means 256, and the block is complete at 258 bytes.
            const int length = static_cast<quint8>(payload_[0]) << 8 | static_cast<quint8>(payload_[1]);
            if (payload_.size() == 2 + length)
                finishFirmwareBlock(now);
        }
        return;
    }
}

void SimConverter::command(char letter, qint64 now)
{
    // Only the word directly after a stop word sees true. In "fiusfiuvfiug" the "fiuv" clears the
    // flag, so "fiug" waits for two payload bytes.
    const bool afterStop = afterStop_;
    afterStop_ = letter == 's';
    if (!faults_.dropLinkAtCommand.isEmpty() && faults_.dropLinkAtCommand == QByteArrayLiteral("fiu") + letter) {
        // Cleared so that the same word works after a reconnection. The command itself has no
        // effect, since the method returns before acting on it.
        faults_.dropLinkAtCommand.clear();
        breakLink(faults_.linkDrop, now);
        return;
    }
    auto expectPayload = [this, letter](int length) {
        state_ = State::Payload;
        payloadCommand_ = letter;
        payloadLength_ = length;
        payload_.clear();
    };
    switch (letter) {
    case 's':
        // Frames already queued still arrive; only new ones stop.
        streaming_ = false;
        break;
    case 'v':
        reply(versionReply_, now);
        break;
    case 'l':
        // Starts again at frame 0 even if a stream is running; the first frame is due 20 ms later.
        streaming_ = true;
        streamStartMs_ = now;
        framesSent_ = 0;
        break;
    case 'r':
        reply(protocol::encodeParameters(parameters_).left(std::max(faults_.parameterReplyBytes, 0)), now);
        break;
    case 'w':
        state_ = State::WritePayload;
        payload_.clear();
        break;
    case 'g':  // after the stop word: closed-throttle calibration; alone: correction mode 2 (2 bytes)
        if (afterStop)
            adjust(Adjustment::CalibrateClosed);
        else
            expectPayload(2);
        break;
    case 'z':
        if (afterStop)
            adjust(Adjustment::CalibrateOpen);
        break;
    case 'k':  // after the stop word: reference-input switch, then the converter restarts; alone: reset
        if (afterStop) {
            referenceSignal_ = !referenceSignal_;
            // This break is always a close, whatever kind the fault script names.
            breakLink(LinkDrop::Closed, now);
        } else {
            adjust(Adjustment::Reset);
        }
        break;
    case 'b':
        expectPayload(0);
        break;
    case 't':
        expectPayload(protocol::kParameterCount);
        break;
    case 'c':
        expectPayload(2);
        break;
    case 'd':
        state_ = State::Firmware;
        payload_.clear();
        // Block numbers start again for each update, but the list of accepted blocks goes on
        // growing.
        blockIndex_ = 0;
        naksGiven_ = 0;
        break;
    default:  // unknown words need no answer
        break;
    }
}

// Only a full "fiub" set changes the parameters. The other payload commands are just recorded, and
// none of them is answered.
void SimConverter::finishPayload()
{
    payloadCommands_.push_back(QByteArrayLiteral("fiu") + payloadCommand_ + payload_);
    if (payloadCommand_ == 'b' && payload_.size() == protocol::kParameterBytes)
        parameters_ = protocol::decodeParameters(payload_);
    payload_.clear();
    state_ = State::Word;
}

void SimConverter::adjust(Adjustment what)
{
    // A hook replaces the default entirely, so with one set a reset restores nothing by itself. It
    // runs with the mutex held and must not call methods of the converter that lock it.
    if (adjustmentHook_)
        adjustmentHook_(what, parameters_);
    else if (what == Adjustment::Reset)
        parameters_ = defaultParameters();
}

void SimConverter::finishFirmwareBlock(qint64 now)
{
    // The block number does not advance here, so every later block is met with silence as well.
    if (faults_.silentFromBlock >= 0 && blockIndex_ >= faults_.silentFromBlock) {
        payload_.clear();
        return;
    }
    // With {0, 2}, block 0 is accepted at once and block 1 is refused twice, then accepted on the
    // third try. The number moves on only at acceptance, so a resent block counts as the same one;
    // blocks beyond the list are never refused.
    const bool refuse = blockIndex_ < static_cast<int>(faults_.naksPerBlock.size())
        && naksGiven_ < faults_.naksPerBlock[blockIndex_];
    if (refuse) {
        ++naksGiven_;
        reply(QByteArray(1, static_cast<char>(faults_.nakByte)), now);
    } else {
        acceptedBlocks_.push_back(payload_);
        ++blockIndex_;
        naksGiven_ = 0;
        reply(QByteArray(1, static_cast<char>(protocol::kFirmwareBlockAccepted)), now);
    }
    payload_.clear();
}

void SimConverter::reply(const QByteArray& bytes, qint64 now)
{
    if (!faults_.silent)
        queue(bytes, now + faults_.replyDelayMs, faults_.trickleMs);
}

// Arrival times never decrease along the queue, which lets readers look at its front alone. If the
// last queued byte arrives at 130, a reply meant for 100 with spacing 10 arrives at 130, 140, 150.
void SimConverter::queue(const QByteArray& bytes, qint64 at, qint64 spacing)
{
    // The converter sends one thing after another: nothing overtakes what is already on its way.
    qint64 t = output_.empty() ? at : std::max(at, output_.back().first);
    for (char b : bytes) {
        output_.emplace_back(t, b);
        t += spacing;
    }
}

void SimConverter::emitFramesDue(qint64 now)
{
    if (!streaming_ || faults_.silent)
        return;
    // Catches up on all frames due by now. With a start at 1000 and now 1065, frames 0 to 2 are
    // queued for 1020, 1040 and 1060, and frame 3, due at 1080, ends the loop.
    for (;;) {
        const qint64 n = framesSent_;
        const qint64 due = streamStartMs_ + (n + 1) * kFramePeriodMs;
        if (due > now || (faults_.silentAfterFrames >= 0 && n >= faults_.silentAfterFrames)
            || (faults_.dropLinkAfterFrames >= 0 && n >= faults_.dropLinkAfterFrames))
            return;
        QByteArray frame = liveFrame(n);
        // Every third means frames 2, 5, 8; a run from 10 with count 4 means frames 10 to 13. The
        // check byte is spoiled before bytes are cut or added, while it is still at index 18.
        const bool corrupt = (faults_.corruptCrcEvery > 0 && (n + 1) % faults_.corruptCrcEvery == 0)
            || (faults_.corruptCrcFrom >= 0 && n >= faults_.corruptCrcFrom && n < faults_.corruptCrcFrom + faults_.corruptCrcCount);
        if (corrupt)
            frame[18] = static_cast<char>(frame[18] ^ 0xFF);
        if (n == faults_.dropByteInFrame)
            frame.chop(1);
        if (n == faults_.insertByteBeforeFrame)
            frame.prepend('\0');
        if (n == 0 && faults_.streamStartOffset > 0)
            frame = frame.mid(faults_.streamStartOffset);
        // Spacing 0 delivers the frame in one piece, even when replies trickle.
        queue(frame, due, 0);
        ++framesSent_;
    }
}

QByteArray SimConverter::takeDueLocked(qint64 now)
{
    emitFramesDue(now);
    QByteArray due;
    while (!output_.empty() && output_.front().first <= now) {
        due.append(output_.front().second);
        output_.pop_front();
    }
    return due;
}

QByteArray SimConverter::takeDue(qint64 nowMs)
{
    std::lock_guard lock(mutex_);
    return takeDueLocked(nowMs);
}

std::optional<qint64> SimConverter::nextArrivalLocked() const
{
    if (!output_.empty())
        return output_.front().first;
    // These limits must match those in emitFramesDue. Otherwise receive would wait for a frame
    // that never comes, and spin once its time had passed.
    const bool framesComing = streaming_ && !faults_.silent
        && (faults_.silentAfterFrames < 0 || framesSent_ < faults_.silentAfterFrames)
        && (faults_.dropLinkAfterFrames < 0 || framesSent_ < faults_.dropLinkAfterFrames);
    if (framesComing)
        return streamStartMs_ + (framesSent_ + 1) * kFramePeriodMs;
    return std::nullopt;
}

std::optional<qint64> SimConverter::nextArrival() const
{
    std::lock_guard lock(mutex_);
    return nextArrivalLocked();
}

QByteArray SimConverter::receive(quint64 connection, qint32 timeoutMs, const std::atomic<bool>& closed)
{
    platform::Clock& clock = platform::clock();
    // A zero or negative time-out still makes one pass and returns what is due.
    const qint64 deadline = clock.nowMs() + std::max(timeoutMs, 0);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed)
            throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
        const qint64 now = clock.nowMs();
        // The link breaks once the host has taken the last frame the script allows.
        if (!broken_ && faults_.dropLinkAfterFrames >= 0 && framesSent_ >= faults_.dropLinkAfterFrames
            && output_.empty()) {
            // Disarmed because the frame count outlives the connection and would break the next
            // one at once.
            faults_.dropLinkAfterFrames = -1;
            breakLink(faults_.linkDrop, now);
        }
        if (broken_ || connection != connection_)
            throw platform::EBluetoothSocketException(broken_ && brokenHow_ == LinkDrop::Closed
                                                          ? QStringLiteral("Connection closed by the device")
                                                          : QStringLiteral("Connection reset by peer"));
        QByteArray due = takeDueLocked(now);
        if (!due.isEmpty() || now >= deadline)
            return due;
        // Sleep until the next byte is due or the time-out ends; a virtual clock jumps there.
        const qint64 wait = std::min(deadline, nextArrivalLocked().value_or(deadline)) - now;
        // The mutex is free during the wait. Why it ended does not matter: the loop checks
        // closing, breaks and due bytes afresh.
        changed_.wait_for(lock, clock.realDuration(wait));
        clock.waited(wait);
    }
}

void SimConverter::wake()
{
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

// The change runs with the mutex held, so it must not call locking methods of the converter.
// Receivers are not woken and see it on their next pass.
void SimConverter::changeFaults(const std::function<void(FaultScript&)>& change)
{
    std::lock_guard lock(mutex_);
    change(faults_);
}

void SimConverter::setVersionReply(const QByteArray& reply)
{
    std::lock_guard lock(mutex_);
    versionReply_ = reply;
}

void SimConverter::setParameters(const protocol::Parameters& values)
{
    std::lock_guard lock(mutex_);
    parameters_ = values;
}

protocol::Parameters SimConverter::parameters() const
{
    std::lock_guard lock(mutex_);
    return parameters_;
}

std::vector<QByteArray> SimConverter::writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

// Entries match writes() by index, but each call locks separately, so a write between the two
// calls makes the lists differ in length.
std::vector<qint64> SimConverter::writeTimes() const
{
    std::lock_guard lock(mutex_);
    return writeTimes_;
}

// Accepted firmware blocks are kept.
void SimConverter::clearWrites()
{
    std::lock_guard lock(mutex_);
    writes_.clear();
    writeTimes_.clear();
    payloadCommands_.clear();
}

std::vector<QByteArray> SimConverter::payloadCommands() const
{
    std::lock_guard lock(mutex_);
    return payloadCommands_;
}

std::vector<QByteArray> SimConverter::acceptedFirmwareBlocks() const
{
    std::lock_guard lock(mutex_);
    return acceptedBlocks_;
}

// An empty hook brings the default behaviour back.
void SimConverter::setAdjustmentHook(AdjustmentHook hook)
{
    std::lock_guard lock(mutex_);
    adjustmentHook_ = std::move(hook);
}

bool SimConverter::referenceSignal() const
{
    std::lock_guard lock(mutex_);
    return referenceSignal_;
}

bool SimConverter::streaming() const
{
    std::lock_guard lock(mutex_);
    return streaming_;
}

// Counts frames put in the queue since the last "fiul", taken by the host or not.
qint64 SimConverter::framesSent() const
{
    std::lock_guard lock(mutex_);
    return framesSent_;
}

}  // namespace sim
