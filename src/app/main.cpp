// Program entry: the application object, the main window, then the file browser window.
#include "app/core/ui_texts.h"
#include "app/file_frm.h"
#include "app/sound_player.h"
#include "app/tabbed_form.h"
#include "platform/bluez/bluez_bluetooth.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"
#include "platform/widgets/message_boxes.h"
#include "sim/sim_bluetooth.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(uitexts::programName(1));
    platform::initUiThread();
    platform::installMessageBoxes();
    // Declared after the application object, so it goes first.
    TMediaSoundPlayer sounds;
    ScopedSoundPlayer soundsInUse(sounds);
    // The link's back ends, chosen by CONVERTER_LINK: unset the machine's adapter, "sim" the
    // built-in simulated converter.
    platform::bluez::registerBluezBluetooth();
    sim::registerSimulatedBluetooth();
    try {
        TTabbedForm mainWindow;
        TabbedForm = &mainWindow;
        TFile_frm fileBrowser(&mainWindow);
        File_frm = &fileBrowser;
        mainWindow.show();
        const int rc = app.exec();
        File_frm = nullptr;
        TabbedForm = nullptr;
        return rc;
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(platform::messageOf(e));
    } catch (...) {
        platform::dialogs().showMessage(QString());
    }
    return 0;
}
