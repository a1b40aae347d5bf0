#include "platform/dialogs.h"

#include "platform/ui_dispatch.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>

namespace platform {

void MessageBoxDialogs::showMessage(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

bool MessageBoxDialogs::confirm(const QString& text)
{
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void ScriptedDialogs::showMessage(const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        messages_ << text;
    }
    if (onShow)
        onShow(text);
}

bool ScriptedDialogs::confirm(const QString& text)
{
    std::lock_guard lock(mutex_);
    questions_ << text;
    if (answers_.empty())
        return true;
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
MessageBoxDialogs messageBoxes;
std::atomic<DialogService*> current{&messageBoxes};
}  // namespace

DialogService& dialogs() { return *current.load(); }

void setDialogs(DialogService* service) { current = service ? service : &messageBoxes; }

void showMessage(const QString& text)
{
    synchronize([&text] { dialogs().showMessage(text); });
}

}  // namespace platform
