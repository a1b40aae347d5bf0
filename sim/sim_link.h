#pragma once
// The link component and the byte stream connected to one simulated converter under a virtual
// clock: what tests of everything that talks to the converter start from.
//
//   sim::SimLink sim;                       // connected, Connected and ConverterConnected set
//   sim.faults().echoFaultAt = 3;           // misbehave on cue
//   sim.rxtx.Write(QByteArray("fiusfiur"));
//   EXPECT_EQ(sim.writes().back(), "fiusfiur");
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "platform/clock.h"
#include "sim/sim_bluetooth.h"
#include "sim/sim_converter.h"

namespace sim {

class SimLink {
public:
    static inline const QString kAddress = QStringLiteral("00:11:22:33:44:55");
    static inline const QString kName = QStringLiteral("TPS converter");

    // With `connect` false the converter is paired but no socket is open (for handshake tests).
    explicit SimLink(bool connect = true);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    // Opens and connects the serial-port socket to the converter and marks the link connected.
    void connect();

    // TRXTX::Read of `count` bytes, giving the bytes that came.
    QByteArray read(int count);

    FaultScript& faults() { return converter->faults(); }
    std::vector<QByteArray> writes() const { return converter->writes(); }

    platform::VirtualClock clock;

private:
    platform::ScopedClock scopedClock_{clock};

public:
    TTovixBroadcaster bus;
    std::shared_ptr<SimConverter> converter = std::make_shared<SimConverter>();
    SimBluetooth* bluetooth = nullptr;  // owned by `link`
    std::shared_ptr<SimDevice> device;
    TBTMethod link;
    TRXTX rxtx;
};

}  // namespace sim
