#pragma once
// A main window built for one test: message boxes scripted, animations at zero duration, the
// state file in a scratch folder, shut-down undone afterwards.
#include "app/tabbed_form.h"
#include "platform/widgets/animation.h"
#include "platform/dialogs.h"
#include "platform/widgets/shape.h"
#include "platform/ui_dispatch.h"
#include "test_support.h"

#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TabbedFormTest : public ::testing::Test {
protected:
    TabbedFormTest()
    {
        platform::Animation::setZeroDuration(true);
        form->ProgramStateFile = scratch.filePath(QStringLiteral("config.cfg"));
        QObject::connect(form->MsgText, &platform::Shape::textChanged, form.get(),
                         [this](const QString& text) { toasts << text; });
    }
    // The window goes before the members of a derived fixture, such as a virtual clock its
    // connection loop may still be sleeping on.
    void TearDown() override { form.reset(); }
    ~TabbedFormTest() override
    {
        form.reset();
        platform::resetShutdownForTests();
        platform::Animation::setZeroDuration(false);
    }

    // Shows the window; the notice of a start without config.cfg is dropped (the state file has
    // tests of its own).
    void showForm()
    {
        form->show();
        ASSERT_TRUE(form->InitDone());
        dialogs.clear();
    }

    template <class T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A left click in the middle of the named control, as the user would give it.
    void click(const char* name)
    {
        QWidget* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    bool settle(const std::function<bool()>& done) { return testsupport::waitUntil(done); }

    QTemporaryDir scratch;
    QStringList toasts;  // every text the toast showed, in order
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    std::unique_ptr<TTabbedForm> form = std::make_unique<TTabbedForm>();
};
