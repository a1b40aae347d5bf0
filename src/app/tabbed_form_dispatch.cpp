// The main window's handling of the bus messages.
#include "app/tabbed_form.h"

void TTabbedForm::Dispatch(TBroadcastMessage&)
{
}
