// Page 0: the connection page with the connection log.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

// Builds the log page and hands its layout on through ConnectionPageLayout; TextConnection has to
// exist before buildMarkerArea, which moves it into the marker's frame.
QWidget* TTabbedForm::buildConnectionPage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem1"), QStringLiteral("BtTop_rect"),
                                            QStringLiteral("Bt_txt"));
    TabItem1 = f.page;
    TextConnection = new QPlainTextEdit(f.page);
    TextConnection->setObjectName(QStringLiteral("TextConnection"));
    TextConnection->setReadOnly(true);
    QFont font(QStringLiteral("Lucida Console"));
    // Where Lucida Console is not installed, the hint makes Qt look for another fixed-width font.
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(14);
    TextConnection->setFont(font);
    TextConnection->setPlainText(QStringLiteral("Press Bluetooth Icon"));
    buildMarkerArea(f.page, f.body);
    ConnectionPageLayout = f.body;
    return f.page;
}
