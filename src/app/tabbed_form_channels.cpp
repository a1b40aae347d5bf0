// The language button and the multimeter channel buttons, which share one pair of handlers:
// tag 0 is the language, tags 1 to 6 the channels One, Two, AT, REF, O2, IAT.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "platform/widgets/label_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
// Builds the six channel buttons, their multimeter pictures and the O2 gauge, and carries out what
// a click on a button means. A click only starts the animation of the clicked caption; the choice
// itself is made in LangAnimationFinish, once that animation reports its end. The tag travels from
// the caption to the animation and selects the branch there: 0 switches the language, 1 to 6
// choose a channel. The widget arrays share one index, which is the tag minus one.
// ResetMultimeterImages clears the previous choice before a new one is marked, so at most one
// channel stands out.
constexpr quint32 kChannelIdle = 0xFFFFA500;
constexpr quint32 kChannelChosen = 0xFFCD5C5C;
// A tag, not an array index: REF stands at index 3 in the arrays below.
constexpr int kRefChannel = 4;
}  // namespace

void TTabbedForm::buildChannelButtons(QWidget* parent)
{
    // These five arrays run in parallel and must keep the same order. Index 3, for example, gives
    // REF_rect, REF_txt, REF_ani, the caption REF and TpsMultimeterRef_img, all under tag 4.
    static const char* const rects[6] = {"One_rect", "Two_rect", "AT_rect", "REF_rect", "O2_rect", "IAT_rect"};
    static const char* const texts[6] = {"One_txt", "Two_txt", "AT_txt", "REF_txt", "O2_txt", "IATBTN_txt"};
    static const char* const anis[6] = {"One_ani", "Two_ani", "AT_ani", "REF_ani", "O2_ani", "IAT_ani"};
    static const char* const captions[6] = {"1", "2", "AT", "REF", "O2", "IAT"};
    static const char* const images[6] = {"TpsMultimeter1_img",   "TpsMultimeter2_img",  "TpsMultimeterAt_img",
                                           "TpsMultimeterRef_img", "TpsMultimeterO2_img", "TpsMultimeterIAT_img"};

    Buttons_layout = new QWidget(parent);
    Buttons_layout->setObjectName(QStringLiteral("Buttons_layout"));
    Buttons_layout->hide();
    auto* row = new QHBoxLayout(Buttons_layout);
    row->setContentsMargins(0, 0, 0, 0);

    MultimeterRectangle = new platform::Shape(parent, QStringLiteral("MultimeterRectangle"));
    MultimeterRectangle->setFill(platform::Shape::Fill::Solid, QColor(0xFF2A2D34));
    MultimeterRectangle->setCornerRadius(8);
    MultimeterRectangle->hide();
    auto* meter = new QGridLayout(MultimeterRectangle);

    for (int i = 0; i < 6; ++i) {
        const int tag = i + 1;
        ChannelRects[i] = new platform::Shape(Buttons_layout, QString::fromLatin1(rects[i]));
        ChannelRects[i]->setCornerRadius(6);
        ChannelRects[i]->setTag(tag);
        ChannelRects[i]->setFixedSize(48, 36);
        auto* inside = new QHBoxLayout(ChannelRects[i]);
        inside->setContentsMargins(0, 0, 0, 0);
        // The caption carries the tag because the click is bound to it and not to the rectangle
        // around it; Lang_txtClick reads the tag from its sender.
        ChannelTexts[i] = formui::textShape(ChannelRects[i], QString::fromLatin1(texts[i]), QString::fromLatin1(captions[i]), tag);
        inside->addWidget(ChannelTexts[i]);
        // Copied to a local so that the lambda holds the pointer itself and does not depend on the
        // loop index.
        platform::Shape* text = ChannelTexts[i];
        ChannelAnis[i] = formui::colourAnimation(text, QString::fromLatin1(anis[i]), Qt::white, Qt::black,
                                                 [text](const QColor& c) { text->setTextColour(c); });
        ChannelAnis[i]->setAutoReverse(true);
        ChannelAnis[i]->setTag(tag);
        formui::bindClick(ChannelTexts[i], this, &TTabbedForm::Lang_txtClick);
        formui::bindFinish(ChannelAnis[i], this, &TTabbedForm::LangAnimationFinish);
        row->addWidget(ChannelRects[i]);

        MultimeterImages[i] = new platform::Shape(MultimeterRectangle, QString::fromLatin1(images[i]));
        MultimeterImages[i]->setPicture(QStringLiteral("Ω"));
        MultimeterImages[i]->setText(QString::fromLatin1(captions[i]));
        // All six pictures share cell 0, 0 and lie on top of each other, so no more than one may
        // be shown.
        meter->addWidget(MultimeterImages[i], 0, 0);
    }
    // Runs after the loop because it touches every picture and rectangle; the form starts with no
    // channel marked.
    ResetMultimeterImages();

    OffsetLabel = new QLabel(QStringLiteral("Offset:"), MultimeterRectangle);
    OffsetLabel->setObjectName(QStringLiteral("OffsetLabel"));
    OffsetLabel->hide();
    meter->addWidget(OffsetLabel, 1, 0);

    OxBase_rect = new platform::Shape(parent, QStringLiteral("OxBase_rect"));
    OxBase_rect->setFill(platform::Shape::Fill::LinearGradient, QColor(0xFF30343C), QColor(0xFF1B1D22));
    OxBase_rect->setCornerRadius(6);
    OxBase_rect->setText(QStringLiteral("O2"));
    OxBase_rect->setMinimumHeight(36);
    // The bar lies outside any layout: the live values set its width, the gauge its height.
    OxMeter_rect = new platform::Shape(OxBase_rect, QStringLiteral("OxMeter_rect"));
    OxMeter_rect->setCornerRadius(6);
    OxMeter_rect->setHitTest(false);
    OxMeter_rect->resize(0, OxBase_rect->height());
    formui::keepParentHeight(OxMeter_rect);
    // The reading stands at the right end; it changes at every tick of a stream, so its label
    // stands in a box of its own, which takes the rest of the gauge.
    OxValue_lbl = new QLabel(OxBase_rect);
    OxValue_lbl->setObjectName(QStringLiteral("OxValue_lbl"));
    OxValue_lbl->setStyleSheet(QStringLiteral("color: white;"));
    OxValue_lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* gauge = new QHBoxLayout(OxBase_rect);
    gauge->setContentsMargins(8, 0, 8, 0);
    gauge->addWidget(new platform::LabelBox(OxValue_lbl, OxBase_rect), 1);
}

// Senders must be platform::Shape objects, since the cast is unchecked. Tags outside 0 to 6 do
// nothing.
void TTabbedForm::Lang_txtClick(QObject* Sender)
{
    const int tag = static_cast<platform::Shape*>(Sender)->tag();
    if (tag == 0)
        LangAnimation->start();
    else if (tag >= 1 && tag <= 6)
        ChannelAnis[tag - 1]->start();
}

void TTabbedForm::LangAnimationFinish(platform::Animation* Sender)
{
    const int tag = Sender->tag();
    if (tag == 0) {
        // The button's caption is the state: "Ru" switches to English with flag 1, any other text
        // switches to Russian with flag 0.
        const bool toEnglish = Lang_txt->text() == QLatin1String("Ru");
        LanguageFlag = toEnglish ? 1 : 0;
        ApplyLanguage(LanguageFlag);
        Lang_txt->setText(toEnglish ? QStringLiteral("En") : QStringLiteral("Ru"));
        const QString notice = toEnglish ? QStringLiteral("English ") : QStringLiteral("Русский язык");
        ToastMessage_On(notice);
        ToastMessage_Off(notice);
        LangAnimation->stop();
        return;
    }
    if (tag < 1 || tag > 6)
        return;
    // Set on each channel choice, so going from REF (4) to O2 (5) hides the label again.
    OffsetLabel->setVisible(tag == kRefChannel);
    Sender->stop();
    MultimeterChannel = tag;
    // The reset must come before the two lines below, or it would hide the picture just shown. Tag
    // 4 then marks index 3.
    ResetMultimeterImages();
    MultimeterImages[tag - 1]->show();
    ChannelRects[tag - 1]->setFillColour(QColor(kChannelChosen));
}

void TTabbedForm::ResetMultimeterImages()
{
    for (int i = 0; i < 6; ++i) {
        MultimeterImages[i]->hide();
        ChannelRects[i]->setFillColour(QColor(kChannelIdle));
    }
}
