#include "app/tabbed_form.h"

TTabbedForm* TabbedForm = nullptr;

TTabbedForm::TTabbedForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TabbedForm"));
    setWindowTitle(QStringLiteral("Converter configurator"));
    resize(1024, 700);
}

TTabbedForm::~TTabbedForm() = default;

void TTabbedForm::Dispatch(TBroadcastMessage&)
{
}
