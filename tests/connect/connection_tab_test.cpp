// The connection tab of the main window: the selectors, the link restart with its countdown, the
// connection timer's two outcomes and their sounds, and the connection log kept in view.
#include "tabbed_form_fixture.h"

#include "app/sound_player.h"
#include "link/bt_method.h"
#include "link/rxtx.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Drives the main window's connection page by clicking its selectors and calling the timer handler
// by hand, then reads back labels, pages, sounds and the link's state. A click on the Bluetooth
// selector only opens the page when another one is shown; with the page already open it restarts
// the link. A restart starts both the connection loop and the one-second timer, and the timer
// handler turns the link's Connected flag into what the user sees and hears. The fixture therefore
// begins on page 0, with LinkWasUp set so that the first tick without a link counts as a loss.
class ConnectionTab : public TabbedFormTest {
protected:
    ConnectionTab()
    {
        LinkWasUp = true;
        showForm();
        form->MTabControl->setCurrentIndex(0);
    }

    // A restart whose connection loop is stopped at once, so only the timer moves.
    void restartWithoutLoop()
    {
        // Works as a restart only while page 0 is open and no stream blocks it. Stopping the tasks
        // ends the search but leaves TimerBT active, so no connection can come up between ticks.
        click("BTTabSel_rect");
        form->BtMethod->StopTasks();
    }

    // Declared before scopedSounds, which refers to it and so has to be destroyed first.
    TRecordingSoundPlayer sounds;
    ScopedSoundPlayer scopedSounds{sounds};
};

TEST_F(ConnectionTab, FirstPressShowsThePageSecondPressRestartsTheLink)
{
    form->MTabControl->setCurrentIndex(2);
    // Set by hand so that the second press has something to clear.
    form->RxTx->ConverterConnected = true;
    click("BTTabSel_rect");
    EXPECT_EQ(form->MTabControl->currentIndex(), 0);
    EXPECT_FALSE(form->TimerBT->isActive());
    EXPECT_FALSE(form->BtMethod->Connecting());

    // A leftover value: the 60 expected below can then come only from the restart.
    form->BtTime_lbl->setText(QStringLiteral("17"));
    click("BTTabSel_rect");
    EXPECT_TRUE(form->TimerBT->isActive());
    EXPECT_EQ(form->TimerBT->interval(), 1000);
    EXPECT_EQ(form->BtTime_lbl->text(), QStringLiteral("60"));
    EXPECT_EQ(form->Countdown, 60);
    EXPECT_FALSE(form->RxTx->ConverterConnected);
    EXPECT_TRUE(form->BtMethod->Connecting());
}

TEST_F(ConnectionTab, NoRestartUnderARunningStreamUnlessItLostTheLink)
{
    // The hidden start picture stands for a running stream, which a restart would interrupt.
    form->Start_img->hide();
    click("BTTabSel_rect");
    EXPECT_FALSE(form->TimerBT->isActive());
    EXPECT_FALSE(form->BtMethod->Connecting());

    // With this flag the stream is waiting for the link to return, so the same press is let
    // through.
    form->BtMethod->RestartLiveAfterReconnect = true;
    click("BTTabSel_rect");
    EXPECT_TRUE(form->TimerBT->isActive());
    EXPECT_TRUE(form->BtMethod->Connecting());
}

TEST_F(ConnectionTab, CountdownRunsDownToZeroAndStartsAgain)
{
    restartWithoutLoop();
    QStringList labels;
    // 62 ticks cover a whole round and its wrap: ticks 1 to 59 show 59 to 1, tick 60 shows 0, tick
    // 61 shows 60 and tick 62 shows 59. Calling the handler directly saves waiting a second for
    // each.
    for (int tick = 0; tick < 62; ++tick) {
        form->TimerBTTimer();
        labels << form->BtTime_lbl->text();
    }
    QStringList expected;
    for (int n = 59; n >= 1; --n)
        expected << QString::number(n);
    expected << QStringLiteral("0") << QStringLiteral("60") << QStringLiteral("59");
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(form->BtAniIndicator->isVisible());
    EXPECT_TRUE(form->BtAniRect->isVisible());
    // The link was up when the program started, so its loss is noticed once, on the first tick.
    EXPECT_EQ(sounds.Played(), QStringList{QStringLiteral("Sound/Bad.mp3")});
    // This flag keeps the loss from being reported again: the first tick clears it, and the other
    // 61 stay quiet although the link is still down.
    EXPECT_FALSE(LinkWasUp);
    EXPECT_TRUE(form->TimerBT->isActive());
    // ... and said in words, in the window's language.
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Конвертер не подключен")});
}

// While the link is sought, the countdown and the Bluetooth picture stand clear of the
// connection log's text.
TEST_F(ConnectionTab, CountdownStandsClearOfTheConnectionLog)
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Attempt %1: searching paired devices for the converter's serial port ....").arg(i);
    form->TextConnection->setPlainText(lines.join(QLatin1Char('\n')));
    restartWithoutLoop();
    form->TimerBTTimer();
    ASSERT_TRUE(settle([&] { return form->BtAniIndicator->isVisible() && form->BtAniRect->isVisible(); }));
    // The viewport is the area where the text is drawn, without frame or scroll bars. Its
    // rectangle and those of the pictures are mapped to the form's coordinates, as they could not
    // be compared otherwise.
    QWidget* text = form->TextConnection->viewport();
    const QRect log(text->mapTo(form.get(), QPoint(0, 0)), text->size());
    for (QWidget* shown : {static_cast<QWidget*>(form->BtAniIndicator), static_cast<QWidget*>(form->BtAniRect)}) {
        SCOPED_TRACE(shown->objectName().toStdString());
        const QRect at(shown->mapTo(form.get(), QPoint(0, 0)), shown->size());
        EXPECT_FALSE(at.intersects(log));
        EXPECT_TRUE(form->rect().contains(at));
    }
}

TEST_F(ConnectionTab, LinkUpEndsTheCountdown)
{
    const struct {
        const char* name;
        bool streamRuns;
        int page;
    } cases[] = {
        {"stream stopped: the page stays", false, 0},
        {"stream running: back to the dashboard", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second round must start with no stream as well, or the restart would be refused.
        form->Start_img->show();
        restartWithoutLoop();
        form->TimerBTTimer();
        // The tick before this one finds no link and reports a loss; clearing it leaves only the
        // sound of the success.
        sounds.Clear();
        form->Start_img->setVisible(!c.streamRuns);
        form->TextConnection->setPlainText(QStringLiteral("log"));

        // The flag a connection procedure would set; the next tick has to notice it and pass it on
        // to RxTx.
        form->BtMethod->Connected = true;
        form->TimerBTTimer();
        EXPECT_FALSE(form->TimerBT->isActive());
        EXPECT_FALSE(form->BtAniIndicator->isVisible());
        EXPECT_FALSE(form->BtAniRect->isVisible());
        EXPECT_TRUE(LinkWasUp);
        EXPECT_TRUE(form->RxTx->ConverterConnected);
        EXPECT_EQ(sounds.Played(), QStringList{QStringLiteral("Sound/Good.mp3")});
        EXPECT_EQ(form->MTabControl->currentIndex(), c.page);
        // The successful tick ends the log with a line break.
        EXPECT_EQ(form->TextConnection->toPlainText(), QStringLiteral("log\n"));
        form->BtMethod->Connected = false;
        // The running-stream case leaves page 3 open, where a press would only switch pages and
        // restart nothing.
        form->MTabControl->setCurrentIndex(0);
    }
}

TEST_F(ConnectionTab, SelectorsSwitchPagesAfterTheirAnimation)
{
    click("LogTabSel_rect");
    EXPECT_TRUE(settle([&] { return form->MTabControl->currentIndex() == 2; }));
    click("MoreTabSel_rect");
    EXPECT_TRUE(settle([&] { return form->MTabControl->currentIndex() == 4; }));
    click("DashTabSel_rect");
    EXPECT_TRUE(settle([&] { return form->MTabControl->currentIndex() == 3; }));
    EXPECT_EQ(form->Throttle_ani->tag(), 0) << "the setup buttons animate without opening a panel";
    EXPECT_FALSE(form->BtMethod->Connecting());

    // A sender with a tag the handler does not serve must end in a message and not in a page
    // switch.
    platform::Shape stray(form.get(), QStringLiteral("Stray"));
    stray.setTag(7);
    form->BTTabSel_rectClick(&stray);
    EXPECT_TRUE(settle([&] {
        return form->MsgText->text() == QStringLiteral("Error:BTTabSel_rectClick something wrong!");
    }));
}

TEST_F(ConnectionTab, ConnectionLogStaysScrolledToItsEnd)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("\nline %1").arg(i);
    form->TextConnection->setPlainText(text);
    // QPlainTextEdit puts the cursor at the start after setPlainText, so a cursor at the end shows
    // that the form moved it there.
    EXPECT_TRUE(form->TextConnection->textCursor().atEnd());
}

}  // namespace
