#pragma once
// The dashboard's live values: MSG_LIVE_DATA built from the newest samples.
#include "bus/broadcaster.h"
#include "log/sample_channels.h"

// Fills `message` from the newest sample of each live channel and of the O2 channel (with the
// gauge of sensor type 0). False, and `message` untouched, while live channel 7 holds no
// sample. The caller holds channels.Lock.
bool BuildLiveDataMessage(const TLogChannels& channels, TLiveDataMessage& message);
