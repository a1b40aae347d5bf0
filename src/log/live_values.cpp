/*
 * Gathers the last samples into one message, testing for data before the first write so that a
 * failed call changes nothing.
 */
#include "log/live_values.h"

#include "log/o2_sensor.h"

bool BuildLiveDataMessage(const TLogChannels& channels, TLiveDataMessage& message)
{
    if (channels.Live[7].empty())
        return false;
    message.Msg = MSG_LIVE_DATA;
    message.O2Raw = channels.Log[kLogO2].last();
    // Needs O2Raw set above.
    O2GaugeValues(message.O2Raw, kO2NarrowBand, message.O2Bar, message.O2Colour, message.O2Text);
    for (int k = 0; k < kLiveChannelCount; ++k)
        message.LiveValues[k] = channels.Live[k].last();
    return true;
}
