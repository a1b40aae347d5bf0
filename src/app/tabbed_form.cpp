// The main window's construction, one-time start-up, closing and destruction.
#include "app/tabbed_form.h"

#include "app/core/close_sequence.h"
#include "app/core/program_state.h"
#include "app/form_widgets.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "converter/update_thread.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/tab_grid.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/chart_base.h"
#include "platform/ui_dispatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>

// Set by main once the constructor has returned, so it is still null while the pages are being
// built.
TTabbedForm* TabbedForm = nullptr;

TTabbedForm::TTabbedForm(QWidget* parent) : QMainWindow(parent), ProgramStateFile(kProgramStateFile)
{
    setObjectName(QStringLiteral("TabbedForm"));
    setWindowTitle(uitexts::programName(1));
    resize(1024, 700);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, formui::kWindow);
    pal.setColor(QPalette::WindowText, QColor(0xFFE6E6E6));
    pal.setColor(QPalette::Base, QColor(0xFF2A2D34));
    pal.setColor(QPalette::AlternateBase, QColor(0xFF30343C));
    pal.setColor(QPalette::Text, QColor(0xFFE6E6E6));
    pal.setColor(QPalette::Button, QColor(0xFF2F3440));
    pal.setColor(QPalette::ButtonText, QColor(0xFFE6E6E6));
    pal.setColor(QPalette::Highlight, QColor(0xFF3D6FD6));
    // The colours above hold for every state; a locked control has to look locked.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(0xFF6E737E));
    setPalette(pal);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("TabbedFormClient"));
    client->setAutoFillBackground(true);
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // The order of the addWidget calls fixes the page indices that the rest of the class uses:
    // connection is 0 and dashboard is 3, the index INIT selects. A page inserted in between would
    // shift them.
    MTabControl = new QStackedWidget(client);
    MTabControl->setObjectName(QStringLiteral("MTabControl"));
    MTabControl->addWidget(buildConnectionPage());
    MTabControl->addWidget(buildTablesPage());
    MTabControl->addWidget(buildLogPage());
    MTabControl->addWidget(buildDashboardPage());
    MTabControl->addWidget(buildMorePage());
    grid->addWidget(MTabControl, 0, 0);
    // These builders follow the pages because they bind the charts and add buttons to bars that
    // belong to the pages. The bottom bar has to be built before Rectangle18 can be put into the
    // grid.
    buildBottomBar();
    buildLogChartControls();
    buildTableEditControls();
    grid->addWidget(Rectangle18, 1, 0);
    setCentralWidget(client);
    buildToast();
    // The toast shares the grid with the pages and the bottom bar: it starts in the same cell and
    // spans both rows, so it floats centred over the whole window.
    grid->addWidget(ToastLayout, 0, 0, 2, 1, Qt::AlignCenter);
    buildConnectionIndicator();

    // Installed on the application, the filter sees the events of every object in the program,
    // other windows included; eventFilter has to sort out its own.
    qApp->installEventFilter(this);  // the hot keys

    // The design keeps both disabled until the start-up has built the components.
    MTabControl->setEnabled(false);
    Rectangle18->setEnabled(false);
}

TTabbedForm::~TTabbedForm()
{
    // Runs while all members and child widgets still exist. The broadcaster and the grid record
    // are left to the member destructors, which come after this body, so the components can use
    // them to the end.
    shutdownComponents();
    if (TabbedForm == this)
        TabbedForm = nullptr;
}

void TTabbedForm::shutdownComponents()
{
    // Without INIT there are no components. After an INIT that failed half-way the flag is set,
    // and resetting the pointers that are still null does nothing.
    if (!initDone)
        return;
    // Workers blocked in synchronize give up now; the components stop and join their own
    // workers in their destructors, before anything they use goes away.
    platform::beginShutdown();
    if (FirmwareUpdate) {
        // A block exchange waiting for the converter wakes when its socket closes.
        FirmwareUpdate->RequestStop();
        if (FirmwareUpdate->Running() && BtMethod)
            BtMethod->CloseSocket();
        FirmwareUpdate.reset();
    }
    // Reverse order of use: the log holds plain pointers to the table and to RxTx, and RxTx holds
    // one to BtMethod, so each user goes before what it points at.
    Log.reset();
    TableComp.reset();
    RxTx.reset();
    BtMethod.reset();
}

void TTabbedForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A restore from minimised is spontaneous and must not hide the panels again.
    if (!event->spontaneous())
        formui::guarded([this] { FormShow(); });
}

void TTabbedForm::closeEvent(QCloseEvent* event)
{
    // Starts as true so that an exception in FormClose, shown by guarded, still lets the window
    // close; only an explicit false keeps it open.
    bool closes = true;
    formui::guarded([&] { closes = FormClose(); });
    event->setAccepted(closes);
}

bool TTabbedForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // The hot keys see a key before the control with the focus does.
        auto* widget = qobject_cast<QWidget*>(watched);
        // An application-wide filter also gets the key event sent to the native window object,
        // which is not a widget, and keys typed in other windows. Both pass through untouched.
        if (!widget || widget->window() != this)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            formui::guarded([&] { FormKeyUp(watched, key); });
            return false;
        }
        // Only a hot key that acted is swallowed. If the handler throws, this stays false and the
        // key goes on to the focused control.
        bool acted = false;
        formui::guarded([&] { acted = FormKeyDown(watched, key); });
        return acted;
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
        && (watched == Marker_rect || watched == RoundRect12)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress)
            Marker_rectMouseDown(watched);
        else
            Marker_rectMouseUp(watched);
    }
    // A click on a number box usually lands on its inner line edit, whose parent is the box, so
    // both are accepted. The event is not consumed.
    if (event->type() == QEvent::MouseButtonRelease && TPSAngle_numbox
        && (watched == TPSAngle_numbox || watched->parent() == TPSAngle_numbox)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        formui::guarded([this] { Throttle_rectClick(TPSAngle_numbox); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// Runs on every show that the program itself causes, not just the first, and puts the overlay
// panels back to hidden and fully transparent.
void TTabbedForm::FormShow()
{
    for (QWidget* w : {Layout44, Layout45, static_cast<QWidget*>(RB_AT), static_cast<QWidget*>(RB_AT_AlphaMax),
                       static_cast<QWidget*>(RB_AT_AlphaMin), static_cast<QWidget*>(RB_AT_MIN)})
        w->hide();
    INIT();
    Table_tabcontrol->tabBar()->hide();
    LogSetup_layt->hide();
    platform::setOpacity(LogSetup_layt, 0);
    TabMore_layt->hide();
    platform::setOpacity(TabMore_layt, 0);
    platform::setOpacity(Corr_txt, 0);
    // Read only after INIT, which sets the flag or loads it from the saved state on the first
    // show.
    if (LanguageFlag == 1) {
        Lang_txt->setText(QStringLiteral("En"));
        ApplyLanguage(1);
    } else {
        Lang_txt->setText(QStringLiteral("Ru"));
        ApplyLanguage(0);
    }
}

void TTabbedForm::INIT()
{
    ButtonStorageManagement->hide();
    // FormClose takes the enabled page control as the sign that start-up has run, so enabling it
    // also switches on the refusal, stop and save steps of closing.
    MTabControl->setEnabled(true);
    Rectangle18->setEnabled(true);
    if (initDone)
        return;
    // Set before anything is built: a failed start-up is not tried again at the next show, and
    // shutdownComponents still frees the part that was built.
    initDone = true;

    try {
        TpsControls->ExpertClicks = 0;
        CellIndexA = 0;
        CellIndexB = 255;
        KickDownCell = 255;
        ResetMultimeterImages();
        MultimeterImages[0]->show();

        RefGrid = std::make_unique<TabGrid>();
        RefGrid->Attach(StringGrid2);

        for (platform::ChartBase* chart : {TableChart, ChartLog, DashChart}) {
            chart->setZoomButton(Qt::RightButton);
            chart->setScrollButton(Qt::LeftButton);
        }

        // Each component receives plain pointers to those made before it, so this order must hold:
        // the bus, then BtMethod, then RxTx, then the table, and last the log, which uses all but
        // BtMethod directly.
        Broadcaster = std::make_unique<TTovixBroadcaster>();
        Broadcaster->Subscribe(this);
        BtMethod = std::make_unique<TBTMethod>(Broadcaster.get());
        BtMethod->DeviceTest = TBtTestDeviceIDAndConnectionStruct{};
        BtMethod->DeviceTest.SetVersionReplyExpected(3);
        for (qint32 code : {0, 3, 4, 4})
            BtMethod->AddAcceptedDeviceCode(code);
        RxTx = std::make_unique<TRXTX>(BtMethod.get(), Broadcaster.get());

        TableComp = std::make_unique<Table>();
        std::array<QDoubleSpinBox*, 8> boxes;
        std::copy(std::begin(SettingBoxes), std::end(SettingBoxes), boxes.begin());
        TableComp->Init(TableChart, QStringLiteral("Tab1"), 0xFFFF0000u, boxes,
                        [this](const QString& t) { ToastMessage_On(t); },
                        [this](const QString& t) { ToastMessage_Off(t); });
        TableComp->InitDashChart(DashChart);
        // No live commands while a long command (the update, the calibration's countdown) holds
        // the converter.
        TableComp->LinkBusy = [this] { return !LongCommandText().isEmpty(); };
        TpsControls->SetTable(TableComp.get());
        TpsControls->BtAniIndicator = BtAniIndicator;

        MTabControl->setCurrentWidget(TabItem1);
        platform::setOpacity(ToastLayout, 0);
        // Of the two page selections this later one stands, leaving the dashboard in front.
        MTabControl->setCurrentIndex(3);

        Log = std::make_unique<TTovixLog>(RefGrid.get(), RxTx.get(), Broadcaster.get());
        Log->SetupCharts(ChartLog, ChartO2, TableComp.get(), Log_VScrlBox);

        DashMore_rect->hide();
        TextConnection->clear();
        TrackBarMafNach->setValue(0);
        TrackBarMafKon->setValue(255);
        LanguageFlag = 0;
        // Must stay the last step of the block: it is what allows FormClose to save the program
        // state.
        initComplete = true;
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(QStringLiteral("MainForm_INIT:\n") + platform::messageOf(e));
        // Leaves with initComplete false: no state is loaded, no channel is started and closing
        // will not overwrite the state file.
        return;
    }

    // Kept apart from the building above, so an error in the saved state is reported while the
    // finished components stay in use.
    try {
        if (LoadProgramState(this, ProgramStateFile)) {
            Lang_txt->setText(LanguageFlag == 1 ? QStringLiteral("En") : QStringLiteral("Ru"));
            ApplyLanguage(LanguageFlag == 1 ? 1 : 0);
        } else {
            LanguageFlag = 0;
            ApplyLanguage(0);
            WorkFolder = QDir::currentPath();
            RefGrid->Fill(25, 6500, 100);
            RefGrid->TpsMin = 0;
            RefGrid->TpsMax = 255;
            MultimeterChannel = 1;
        }
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(platform::messageOf(e));
    }

    // Channels count from 1 and the array from 0: channel 3 (AT) starts ChannelAnis[2]. The range
    // check also covers 0, the value the field has until a channel is set, and then nothing
    // starts.
    if (MultimeterChannel >= 1 && MultimeterChannel <= 6)
        ChannelAnis[MultimeterChannel - 1]->start();
}

bool TTabbedForm::FormClose()
{
    if (!MTabControl->isEnabled())
        return true;  // the start-up has not run: nothing to stop, nothing to save
    // Cut off, an update leaves a partly written firmware and a write a half-written set: the
    // window stays until it has ended, and nothing is stopped or saved meanwhile.
    if (const QString work = ConverterWorkText(); !work.isEmpty()) {
        platform::dialogs().showMessage(work);
        return false;
    }
    // Set before the sequence runs, so a button animation that finishes from here on no longer
    // starts its command (see bindFinish). A refused close returns earlier and leaves the buttons
    // working.
    closing = true;
    // The stop picture doubles as the stream's running flag. It is asked with isHidden, which
    // reflects the picture's own state; isVisible would also be false when another page is in
    // front or the window is hidden, and a running stream would be missed.
    RunCloseSequence({
        .StreamRunning = [this] { return !Stop_img->isHidden(); },
        .StopStream = [this] { StartStop_rectClick(StartStop_rect); },
        .StopTasks = [this] {
            // Null when INIT failed before creating it.
            if (BtMethod)
                BtMethod->StopTasks();
        },
        .SaveState = [this] {
            // A start-up that failed half-way would save a half-built state over a good file.
            if (initComplete)
                SaveProgramState(this, ProgramStateFile);
        },
        .ShowError = [](const QString& text) { platform::dialogs().showMessage(text); },
    });
    return true;
}
