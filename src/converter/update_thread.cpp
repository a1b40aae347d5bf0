/*
 * Sends a firmware image to the converter block by block from a worker thread. Start launches
 * Execute, which runs Update and turns its exceptions into either silence (the program is closing)
 * or a message. Update takes the controls away, checks the image, stops the live stream, leases
 * the link and then lets FirmwareBlocks decide after each reply what comes next. The window is
 * touched only inside platform::synchronize, and every ending except a stop gives the controls
 * back.
 */
#include "converter/update_thread.h"

#include "converter/firmware_image.h"
#include "link/bt_method.h"
#include "link/protocol.h"
#include "link/rxtx.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

#include <QFile>

namespace {

// The update was told to stop (the program is closing).
struct Stopped {};

const char kCheckTheConverter[] = "Please check the supply voltage, COM port and firmware update jumper\n\n"
                                  "Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение";

QString noAnswerText()
{
    return QStringLiteral("\nFailed: Converter doesn't respond.\n") + QString::fromUtf8(kCheckTheConverter);
}

QString refusedText()
{
    return QStringLiteral("CRC error.  Converter doesn't respond.\n") + QString::fromUtf8(kCheckTheConverter);
}

// The update broke off, the link's error says why. The converter may hold part of the new
// firmware and then waits for the update again.
QString brokenOffText(const QString& reason)
{
    return QString::fromUtf8("Firmware update failed. The converter may need the update again.\n\n"
                             "Ошибка обновления прошивки. Возможно, конвертер нужно обновить еще раз.\n\n")
        + reason;
}

}  // namespace

QString UpdateThread::BusyText()
{
    return QString::fromUtf8("Идет обновление прошивки, подождите/The firmware is being updated, please wait");
}

UpdateThread::UpdateThread(TRXTX* Link, QString FirmwareFileName, Window Ui)
    : Link(Link), FirmwareFileName(std::move(FirmwareFileName)), Ui(std::move(Ui))
{
}

UpdateThread::~UpdateThread()
{
    // The worker's function holds this object's pointer, so the thread has to be finished before
    // the members go.
    Worker.stopAndJoin();
}

void UpdateThread::Start()
{
    Worker.start([this](const platform::CancelToken& stop) { Execute(stop); }, QStringLiteral("UpdateThread"));
}

void UpdateThread::Finish(const QString& Message)
{
    // The progress goes before the message says how the update ended; the controls stay held
    // until it is read.
    platform::synchronize([&] {
        Ui.SetBusyIndicator(false);
        if (!Message.isEmpty())
            platform::dialogs().showMessage(Message);
        Ui.SetUpdateControlsEnabled(true);
    });
}

void UpdateThread::ReadReply()
{
    // Reply is meaningful only when ReplyCount is above zero; Update tests that before using it.
    ReplyCount = Link->Read(&Reply, 1);
}

void UpdateThread::Execute(const platform::CancelToken& Stop)
{
    // Stopped is not a std::exception and needs its own handler. The silent cases stand before the
    // general one so that closing the program raises no message.
    try {
        Update(Stop);
    } catch (const Stopped&) {
    } catch (const platform::ShutdownError&) {
    } catch (const std::exception& e) {
        // A link error that arrives after a stop request is dropped as well.
        if (Stop.cancelled())
            return;
        try {
            Finish(brokenOffText(platform::messageOf(e)));
        } catch (const std::exception&) {
            // The program is closing.
        }
    }
}

void UpdateThread::Update(const platform::CancelToken& Stop)
{
    const auto checkStop = [&] {
        if (Stop.cancelled())
            throw Stopped();
    };
    // A sleep cut short by the stop request becomes Stopped, so the waits need no check of their
    // own.
    const auto pause = [&](qint64 ms) {
        if (!platform::clock().sleepMs(ms, &Stop))
            throw Stopped();
    };

    platform::synchronize([&] { Ui.SetUpdateControlsEnabled(false); });
    if (!Link || !Link->ConverterConnected) {
        Finish(QStringLiteral("Converter is not connected"));
        return;
    }
    QByteArray image;
    {
        // The inner scope closes the file before the long transfer begins.
        QFile file(FirmwareFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            Finish(QStringLiteral("Error: File  not found.\n"));
            return;
        }
        image = firmware::parseEnc(file);
    }
    // Checked before anything is stopped or sent: a bad file leaves a running stream and the
    // converter as they were.
    if (const QString problem = firmware::imageProblem(image); !problem.isEmpty()) {
        Finish(problem);
        return;
    }
    checkStop();
    // The stream holds the link, so it has to be told to stop before the lease is requested.
    platform::synchronize([&] { Ui.StopStream(); });
    // Held until Update returns, so other users of the link stay out during the whole transfer and
    // the message that ends it.
    const TLinkLease lease = Link->Acquire(BusyText(), kLinkWaitMs, &Stop);
    if (!lease) {
        // An empty lease means either a stop or a time-out. The stop leaves here silently, the
        // time-out goes on to tell who has the link.
        checkStop();
        Finish(Link->BusyText());
        return;
    }

    Link->Purge();
    Link->Write(QByteArray(protocol::kFirmware));
    pause(kAfterStartMs);
    platform::synchronize([&] {
        Ui.ShowProgress(QStringLiteral("0%"));
        Ui.SetBusyIndicator(true);
    });

    firmware::FirmwareBlocks blocks(image);
    for (;;) {
        checkStop();
        // Drops bytes left from before, so that the byte read below is not an old answer.
        Link->Purge();
        const QString progress = QStringLiteral("%1%").arg(blocks.Percent());
        platform::synchronize([&] { Ui.ShowProgress(progress); });
        Link->Write(blocks.CurrentBlock());
        pause(kAfterBlockMs);
        ReadReply();
        checkStop();
        // Silence is passed on as nullopt, which keeps it apart from a reply byte of 0.
        switch (blocks.Answer(ReplyCount > 0 ? std::optional<quint8>(Reply) : std::nullopt)) {
        case firmware::FirmwareBlocks::Outcome::Next:
        // The loop keeps no block number: after either outcome CurrentBlock supplies what has to
        // be sent.
        case firmware::FirmwareBlocks::Outcome::Resend:
            continue;
        case firmware::FirmwareBlocks::Outcome::NoAnswer:
            Link->BtMethod->Connected = false;
            Finish(noAnswerText());
            return;
        case firmware::FirmwareBlocks::Outcome::Refused:
            Link->BtMethod->Connected = false;
            Finish(refusedText());
            return;
        case firmware::FirmwareBlocks::Outcome::Done:
            // Leaves the switch only; the break after it ends the loop.
            break;
        }
        break;
    }
    // One call on the UI thread keeps the order: full progress, indicator off, message read,
    // controls back.
    platform::synchronize([&] {
        Ui.ShowProgress(QStringLiteral("100%"));
        Ui.SetBusyIndicator(false);
        platform::dialogs().showMessage(QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена"));
        Ui.SetUpdateControlsEnabled(true);
    });
}
