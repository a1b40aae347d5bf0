// The TPS panel on the dashboard and the read and write buttons of the tables and dashboard bars.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"

#include <QBoxLayout>

namespace {

constexpr int kEngineTempTag = 4;
constexpr int kBackTag = 5;

}  // namespace

QWidget* TTabbedForm::buildTpsPanel(QWidget* parent)
{
    TpsControls = new TTpsPanel(parent);
    TpsPanel = TpsControls;
    Layout44 = TpsControls->Layout44;
    Layout45 = TpsControls->Layout45;
    RB_AT = TpsControls->selector(TpsControl::RB_AT);
    RB_AT_AlphaMax = TpsControls->selector(TpsControl::RB_AT_AlphaMax);
    RB_AT_AlphaMin = TpsControls->selector(TpsControl::RB_AT_AlphaMin);
    RB_AT_MIN = TpsControls->selector(TpsControl::RB_AT_MIN);

    // Tags 0 and 1 on the tables bar, 2 to 4 on the dashboard bar; the engine-temperature one
    // stays hidden.
    const struct {
        platform::Shape** button;
        const char* name;
        const char* glyph;
        const char* text;
        const char* animation;
        QWidget* bar;
        QBoxLayout* row;
    } buttons[] = {
        {&ReadTab_rect, "ReadTab_rect", "⇣", "Read", "ReadTab_ani", TabTopRectangle, TabTopBarLayout},
        {&WriteTab_rect, "WriteTab_rect", "⇡", "Write", "WriteTab_ani", TabTopRectangle, TabTopBarLayout},
        {&DashReadTab_rect, "DashReadTab_rect", "⇣", "Read", "DashReadTab_ani", DashTop_rect, DashTopBarLayout},
        {&DashWriteTab_rect, "DashWriteTab_rect", "⇡", "Write", "DashWriteTab_ani", DashTop_rect, DashTopBarLayout},
        {&DashEngineTemp_rect, "DashEngineTemp_rect", "♨", "", "DashEngineTemp_ani", DashTop_rect, DashTopBarLayout},
    };
    for (int tag = 0; tag < 5; ++tag) {
        const auto& b = buttons[tag];
        *b.button = formui::pictureButton(b.bar, QString::fromLatin1(b.name), QString::fromUtf8(b.glyph),
                                          QString::fromLatin1(b.text), tag);
        ReadTabAnis[tag] = formui::pictureAnimation(*b.button, QString::fromLatin1(b.animation), tag);
        formui::bindClick(*b.button, this, &TTabbedForm::ReadTab_rectClick);
        formui::bindFinish(ReadTabAnis[tag], this, &TTabbedForm::ReadTab_aniFinish);
        formui::addToBar(b.row, *b.button);
    }
    ReadTabAnis[kEngineTempTag]->setLoop(true);
    DashEngineTemp_rect->hide();
    return TpsControls;
}

void TTabbedForm::ReadTab_rectClick(QObject* Sender)
{
    const auto* button = qobject_cast<platform::Shape*>(Sender);
    const int tag = button ? button->tag() : -1;
    if (tag < 0 || tag > kBackTag)
        return;
    platform::Animation* animation = ReadTabAnis[tag];
    if (tag == kEngineTempTag && animation->isRunning())
        animation->setEnabled(false);
    else
        animation->setEnabled(true);
}

void TTabbedForm::ReadTab_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->tag() == kBackTag)
        BtnOkClosesViewClick(Sender);
    else if (Sender->tag() == kEngineTempTag || !RefuseWhileLongCommand())
        TpsControls->ReadTabAction(Sender->tag());  // acts on the four read/write tags only
}

// A read or write whose button was pressed a moment ago waits for its button's animation and has
// not reached the converter yet. It runs now, so that a stream started meanwhile does not take the
// link first and leave the dashboard showing a set the converter does not hold.
void TTabbedForm::RunPendingReadWrite()
{
    for (int tag = 0; tag < kEngineTempTag; ++tag)
        if (ReadTabAnis[tag] && ReadTabAnis[tag]->isEnabled())
            ReadTab_aniFinish(ReadTabAnis[tag]);
}

void TTabbedForm::ShowTpsParams()
{
    TpsControls->ShowTpsParams();
}

void TTabbedForm::SetBusyIndicator(bool On)
{
    TpsControls->SetBusyIndicator(On);
}
