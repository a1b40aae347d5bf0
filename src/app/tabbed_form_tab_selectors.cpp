// The bottom bar: the five tab selectors, the language button and the hot-key help button.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "platform/widgets/chart_base.h"

#include <QHBoxLayout>
#include <QStackedWidget>

// Builds the bar below the pages: five tab selectors made from one table, the language button and
// the help button. Clicks here follow a common pattern in which the click handler starts an
// animation and its finish handler does the work, as the two About methods do for the hot-key
// panel. The selectors share one click handler and one finish handler and differ by their tags.
// They sit in a widget of their own, Layout22, which SetUpdateControlsEnabled can disable apart
// from the rest of the bar.
void TTabbedForm::buildBottomBar()
{
    Rectangle18 = formui::bar(this, QStringLiteral("Rectangle18"));
    auto* row = new QHBoxLayout(Rectangle18);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    // The selectors on their own, so the firmware update can hold the page without the language button.
    Layout22 = new QWidget(Rectangle18);
    Layout22->setObjectName(QStringLiteral("Layout22"));
    auto* selectorRow = new QHBoxLayout(Layout22);
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->setSpacing(8);
    row->addWidget(Layout22);

    struct Selector {
        // Addresses of the form's own pointer fields, so that the loop below can store each new
        // widget in its field.
        platform::Shape** rect;
        platform::Animation** ani;
        const char* name;
        const char* glyph;
        const char* text;
    };
    // The order sets both the place from left to right and the tag: Bluetooth gets 0, Table 1, Log
    // 2, Dashboard 3 and More 4. An entry put in the middle would shift the tags of those after
    // it.
    const Selector selectors[] = {
        {&BTTabSel_rect, &BTTabSel_ani, "BTTabSel", "◉", "Bluetooth"},
        {&TabTabSel_rect, &TabTabSel_ani, "TabTabSel", "▦", "Table"},
        {&LogTabSel_rect, &LogTabSel_ani, "LogTabSel", "∿", "Log"},
        {&DashTabSel_rect, &DashTabSel_ani, "DashTabSel", "◔", "Dashboard"},
        {&MoreTabSel_rect, &MoreTabSel_ani, "MoreTabSel", "⋯", "More"},
    };
    int tag = 0;
    for (const Selector& s : selectors) {
        const QString base = QString::fromLatin1(s.name);
        *s.rect = formui::pictureButton(Layout22, base + QStringLiteral("_rect"), QString::fromUtf8(s.glyph),
                                        QString::fromUtf8(s.text), tag);
        (*s.rect)->setMinimumSize(96, 52);
        *s.ani = formui::pictureAnimation(*s.rect, base + QStringLiteral("_ani"), tag);
        // The handlers carry the name of the first selector but serve all five.
        formui::bindClick(*s.rect, this, &TTabbedForm::BTTabSel_rectClick);
        formui::bindFinish(*s.ani, this, &TTabbedForm::BTTabSel_aniFinish);
        selectorRow->addWidget(*s.rect);
        ++tag;
    }
    // The tables page carries the .tab file commands, so its selector stays in reach.
    row->addStretch(1);

    RoundRect1 = formui::pictureButton(Rectangle18, QStringLiteral("RoundRect1"), QString(), QString(), 0);
    RoundRect1->setFixedSize(64, 52);
    auto* langBox = new QHBoxLayout(RoundRect1);
    langBox->setContentsMargins(4, 4, 4, 4);
    Lang_txt = formui::textShape(RoundRect1, QStringLiteral("Lang_txt"), QStringLiteral("Ru"), 0);
    QFont langFont = Lang_txt->font();
    langFont.setPointSize(14);
    langFont.setBold(true);
    Lang_txt->setTextFont(langFont);
    langBox->addWidget(Lang_txt);
    LangAnimation = formui::colourAnimation(Lang_txt, QStringLiteral("LangAnimation"), Qt::white, Qt::black,
                                            [this](const QColor& c) { Lang_txt->setTextColour(c); });
    // The text runs from white to black and back, so it ends in the colour it started with.
    LangAnimation->setAutoReverse(true);
    // The text lies on top of the button, so both are bound to the same handler and a click on
    // either one counts.
    formui::bindClick(RoundRect1, this, &TTabbedForm::Lang_txtClick);
    formui::bindClick(Lang_txt, this, &TTabbedForm::Lang_txtClick);
    formui::bindFinish(LangAnimation, this, &TTabbedForm::LangAnimationFinish);
    row->addWidget(RoundRect1);

    About_ImageButton = formui::pictureButton(Rectangle18, QStringLiteral("About_ImageButton"), QStringLiteral("?"));
    // Starts hidden, and nothing in this method shows it again.
    About_ImageButton->hide();
    About_BitAni = formui::pictureAnimation(About_ImageButton, QStringLiteral("About_BitAni"));
    About_BitAni->setDurationMs(250);
    About_BitAni->setInverse(true);
    formui::bindClick(About_ImageButton, this, &TTabbedForm::About_ImageButtonClick);
    formui::bindFinish(About_BitAni, this, &TTabbedForm::About_BitAniFinish);
    row->addWidget(About_ImageButton);
}

void TTabbedForm::BeforeBtConnect() {}

void TTabbedForm::About_ImageButtonClick(QObject*)
{
    About_BitAni->setEnabled(true);
}

void TTabbedForm::About_BitAniFinish(platform::Animation* Sender)
{
    // Switched off before anything else, so that the next click switches it on afresh.
    Sender->setEnabled(false);
    // Reads the panel's own hidden flag and sets the opposite, so each finished animation flips
    // the panel once.
    Hotkeys_layout->setVisible(Hotkeys_layout->isHidden());
}
