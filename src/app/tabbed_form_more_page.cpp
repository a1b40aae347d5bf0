// Page 4: more (firmware and the rest).
#include "app/form_widgets.h"
#include "app/tabbed_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* TTabbedForm::buildMorePage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem5"), QStringLiteral("MoreTop_rect"),
                                            QStringLiteral("More"));
    auto* about = new QLabel(QStringLiteral("Converter configurator"), f.page);
    f.body->addWidget(about);
    ButtonStorageManagement = new QPushButton(QStringLiteral("Storage"), f.page);
    ButtonStorageManagement->setObjectName(QStringLiteral("ButtonStorageManagement"));
    f.body->addWidget(ButtonStorageManagement, 0, Qt::AlignLeft);
    Buttontst = new QPushButton(QStringLiteral("Test"), f.page);
    Buttontst->setObjectName(QStringLiteral("Buttontst"));
    Buttontst->hide();
    f.body->addWidget(Buttontst, 0, Qt::AlignLeft);
    f.body->addStretch(1);
    MorePageLayout = f.body;
    return f.page;
}
