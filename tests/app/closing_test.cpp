// Closing the window while the converter is busy: a firmware update or a parameter write is never
// cut off, and once the window closes nothing it started late reaches the converter.
#include "converter/widgets/table.h"
#include "converter/tps_params.h"
#include "platform/clock.h"
#include "simulated_converter.h"
#include "tabbed_form_fixture.h"

#include <QFile>
#include <functional>

namespace {

// The first two bytes of each block, high byte first, equal the number of bytes that follow: 0x62
// is 98 and 0x30 is 48. The explicit length 2 is needed because the literal begins with a zero
// byte, where a plain C string would end.
const QByteArray kBlocks[] = {
    QByteArray("\x00\x62", 2) + QByteArray(98, '\x01'),
    QByteArray("\x00\x30", 2) + QByteArray(48, '\x02'),
};

class ClosingWindow : public ConnectedWindowTest {
protected:
    void SetUp() override { openWindow(); }

    // A window of its own for each case: a closed one is done with.
    void openWindow()
    {
        // A window not yet initialised is used as it stands. Otherwise the old one is destroyed
        // before the shutdown state is reset, and the new one is created after that, so it does
        // not start in a program that counts as closing.
        if (form->InitDone()) {
            form.reset();
            platform::resetShutdownForTests();
            form = std::make_unique<TTabbedForm>();
            form->ProgramStateFile = scratch.filePath(QStringLiteral("config.cfg"));
        }
        // With no state file at the start, finding one later proves that the close saved it.
        QFile::remove(form->ProgramStateFile);
        showForm();
        converter = connectSimulatedConverter(*form);
    }
};

// Each case closes its window twice: during the work, when the close must be refused with a
// message and change nothing, and after the work has ended, when it must go through.
TEST_F(ClosingWindow, WaitsForAFirmwareUpdateOrAParameterWriteToEnd)
{
    const QString firmware = scratch.filePath(QStringLiteral("fw.enc"));
    {
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file holds one block per line, as hex bytes separated by spaces.
        for (const QByteArray& block : kBlocks)
            file.write(block.toHex(' ') + '\n');
    }
    // Declared outside the cases because one lambda fills it and another compares with it later,
    // both by reference.
    TpsSet wanted{};
    const struct {
        const char* what;
        QString refusal;
        std::function<void()> start;
        std::function<bool()> running;
        std::function<void()> expectComplete;
    } cases[] = {
        {"firmware update",
         QString::fromUtf8("Идет обновление прошивки, подождите/The firmware is being updated, please wait"),
         [&] {
             // Broadcasting the chosen file starts the update without a file dialog.
             TFileChosenMessage chosen;
             chosen.Extension = QStringLiteral("enc");
             chosen.FileName = firmware;
             form->Broadcaster->Broadcast(chosen);
         },
         [&] { return form->UpdateRunning(); },
         [&] {
             EXPECT_EQ(converter->acceptedFirmwareBlocks(), (std::vector<QByteArray>{kBlocks[0], kBlocks[1]}));
             EXPECT_EQ(dialogs.messages(),
                       QStringList{QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена")});
         }},
        {"parameter write",
         QString::fromUtf8("Идет запись параметров в конвертер, подождите/"
                           "The parameters are being written to the converter, please wait"),
         [&] {
             // Starts from what the converter holds and changes two values: 321 does not fit in
             // one byte and -25 is negative, so a lost high byte or sign would show in the
             // comparison.
             wanted = converter->parameters();
             wanted[3] = 321;
             wanted[16] = -25;
             form->TableComp->TpsParams = wanted;
             form->TableComp->WriteToConverter();
         },
         [&] { return form->TableComp->WriteRunning(); },
         [&] {
             EXPECT_EQ(converter->parameters(), wanted) << "all 34 bytes arrived";
             EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openWindow();
        c.start();
        // Without this, work that never started would make the refusal checks below meaningless.
        ASSERT_TRUE(c.running());

        form->close();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(dialogs.messages(), QStringList{c.refusal});
        EXPECT_FALSE(QFile::exists(form->ProgramStateFile)) << "nothing saved";
        EXPECT_TRUE(c.running()) << "nothing stopped";

        // Drops the refusal, so that expectComplete sees only the messages that come from the end
        // of the work.
        dialogs.clear();
        ASSERT_TRUE(settle([&] { return !c.running(); }));
        c.expectComplete();

        // Once it has ended, the window closes as ever.
        dialogs.clear();
        // Forgets the waits made so far, so the single 200 expected below belongs to the second
        // close.
        clock.clearSleeps();
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(QFile::exists(form->ProgramStateFile));
        EXPECT_EQ(clock.sleeps(), std::vector<qint64>{200});
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    }
}

// A button's animation still running when the window closes finishes afterwards: its command
// must not go out to a converter the program is leaving.
TEST_F(ClosingWindow, AButtonAnimationFinishingAfterTheCloseStartsNothing)
{
    // The page is the tab index made current before the button is clicked.
    const struct {
        const char* button;
        const char* animation;
        int page;
    } cases[] = {
        {"WriteTab_rect", "WriteTab_ani", 1},
        {"ReadTab_rect", "ReadTab_ani", 1},
        {"DashWriteTab_rect", "DashWriteTab_ani", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        openWindow();
        form->MTabControl->setCurrentIndex(c.page);
        click(c.button);
        auto* animation = child<platform::Animation>(c.animation);
        ASSERT_TRUE(animation->isRunning()) << "it finishes on the next turn of the event loop";

        form->close();
        ASSERT_FALSE(form->isVisible());
        // The event loop has to run until the animation ends; checking the writes earlier would
        // pass even if its finish sent a command.
        ASSERT_TRUE(settle([&] { return !animation->isRunning(); }));
        EXPECT_TRUE(writes().isEmpty()) << writes().value(0).toStdString();
        EXPECT_FALSE(form->TableComp->WriteRunning());
    }
}

}  // namespace
