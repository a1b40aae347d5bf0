// Page 4: more (firmware and the rest).
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/tps_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* TTabbedForm::buildMorePage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem5"), QStringLiteral("MoreTop_rect"),
                                            QStringLiteral("MoreTitle_txt"));
    // The page's background holds its controls; its clicks count towards the expert mode.
    Rectangle16 = new platform::Shape(f.page, QStringLiteral("Rectangle16"));
    f.body->addWidget(Rectangle16, 1);
    auto* body = new QVBoxLayout(Rectangle16);
    body->setContentsMargins(0, 0, 0, 0);
    TpsControls->Rectangle16 = Rectangle16;
    connect(Rectangle16, &platform::Shape::clicked, this, [this] { TpsControls->Rectangle16Click(); });

    auto* about = new QLabel(QStringLiteral("Converter configurator"), Rectangle16);
    body->addWidget(about);
    ButtonStorageManagement = formui::captioned<QPushButton>(Rectangle16, "ButtonStorageManagement");
    body->addWidget(ButtonStorageManagement, 0, Qt::AlignLeft);
    Buttontst = new QPushButton(QStringLiteral("Test"), Rectangle16);
    Buttontst->setObjectName(QStringLiteral("Buttontst"));
    Buttontst->hide();
    body->addWidget(Buttontst, 0, Qt::AlignLeft);
    body->addStretch(1);
    MorePageLayout = body;
    return f.page;
}
