#include "bus/broadcaster.h"

void TTovixBroadcaster::Subscribe(TMessageReceiver* Receiver)
{
    Subscribers.push_back(Receiver);
}

void TTovixBroadcaster::Broadcast(TBroadcastMessage& Message)
{
    // Index, not iterator: a subscriber may subscribe another receiver while handling a record.
    for (std::size_t i = 0; i < Subscribers.size(); ++i)
        Subscribers[i]->Dispatch(Message);
}
