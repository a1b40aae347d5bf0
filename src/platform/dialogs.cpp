/*
 * Routes messages and questions to a replaceable dialog service. dialogs() prefers the service set
 * by setDialogs, then the default one, which starts as a service that writes to the log. The
 * scripted service keeps its texts and queued answers under one mutex, so a test may inspect them
 * from another thread.
 */
#include "platform/dialogs.h"

#include "platform/ui_dispatch.h"

#include <QDebug>
#include <atomic>

namespace platform {

void ScriptedDialogs::showMessage(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
    }
    // Called after the lock is released, because the callback may use this object again and the
    // mutex is not recursive.
    if (onShow)
        onShow(text);
}

bool ScriptedDialogs::confirm(const QString& text)
{
    std::lock_guard lock(mutex_);
    questions_ << text;
    if (answers_.empty())
        return true;
    // Answers are used up in the order in which answerNext queued them.
    const bool ok = answers_.front();
    answers_.pop_front();
    return ok;
}

void ScriptedDialogs::answerNext(bool ok)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(ok);
}

QStringList ScriptedDialogs::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

QStringList ScriptedDialogs::questions() const
{
    std::lock_guard lock(mutex_);
    return questions_;
}

void ScriptedDialogs::clear()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
    questions_.clear();
    answers_.clear();
}

namespace {

// Where no window can show a box: the text goes to the warning log, a question is declined.
class LoggedDialogs : public DialogService {
public:
    void showMessage(const QString& text) override { qWarning().noquote() << text; }
    bool confirm(const QString& text) override
    {
        qWarning().noquote() << text;
        // Nobody can agree here, so the question counts as cancelled.
        return false;
    }
};

LoggedDialogs logged;
std::atomic<DialogService*> fallback{&logged};
std::atomic<DialogService*> chosen{nullptr};

}  // namespace

DialogService& dialogs()
{
    DialogService* service = chosen.load();
    return service ? *service : *fallback.load();
}

void setDialogs(DialogService* service) { chosen = service; }

// A null argument goes back to the logging service, so dialogs() can dereference the fallback
// without a test.
void setDefaultDialogs(DialogService* service) { fallback = service ? service : &logged; }

void showMessage(const QString& text)
{
    // The service is looked up when the lambda runs. Capturing text by reference relies on
    // synchronize not returning before that.
    synchronize([&text] { dialogs().showMessage(text); });
}

}  // namespace platform
