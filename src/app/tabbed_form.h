#pragma once
// The main window. Its methods are spread over several tabbed_form_*.cpp files, one per page
// or concern; this header is the one declaration of the class.
#include "app/core/broadcaster.h"

#include <QMainWindow>

class TTabbedForm : public QMainWindow, public TMessageReceiver {
    Q_OBJECT
public:
    explicit TTabbedForm(QWidget* parent = nullptr);
    ~TTabbedForm() override;

    void Dispatch(TBroadcastMessage& Message) override;
};

extern TTabbedForm* TabbedForm;
