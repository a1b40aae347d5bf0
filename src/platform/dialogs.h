#pragma once
// Message boxes and confirmations go through one service, so tests answer them from a script
// and the layers below the widgets can report without linking them.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class DialogService {
public:
    virtual ~DialogService() = default;
    // A modal message box with an OK button (UI thread).
    virtual void showMessage(const QString& text) = 0;
    // A modal OK/Cancel question (UI thread); true for OK.
    virtual bool confirm(const QString& text) = 0;
};

// For tests: records every text and answers confirmations from a queue (OK when it runs dry).
class ScriptedDialogs : public DialogService {
public:
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void answerNext(bool ok);
    QStringList messages() const;
    QStringList questions() const;
    void clear();
    // Runs while a box is "open", as the modal loop of a real box would let things run.
    std::function<void(const QString&)> onShow;

private:
    mutable std::mutex mutex_;
    QStringList messages_;
    QStringList questions_;
    std::deque<bool> answers_;
};

DialogService& dialogs();
void setDialogs(DialogService* service);  // nullptr restores the default service
// The service used while none is set. The program installs its message boxes here
// (platform/widgets/message_boxes.h); until then a message goes to the warning log and a
// question is answered Cancel.
void setDefaultDialogs(DialogService* service);

// Shows a message box from any thread: inline on the UI thread, through synchronize elsewhere.
void showMessage(const QString& text);

class ScopedDialogs {
public:
    explicit ScopedDialogs(DialogService& d) { setDialogs(&d); }
    ~ScopedDialogs() { setDialogs(nullptr); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;
};

}  // namespace platform
