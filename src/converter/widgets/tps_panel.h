#pragma once
// The TPS panel of the dashboard: the three output strips with their parameter selectors (one
// radio group, "ChooseButtons"), the preset list, the step buttons with auto-repeat, the output
// characteristics chart and the busy indicator. The rules live in tps_params.h and Table; this
// widget forwards events to them and draws what they return.
#include "converter/tps_params.h"

#include <QList>
#include <QWidget>
#include <array>
#include <initializer_list>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCPCurve;
class QCustomPlot;
class QFrame;
class QLabel;
namespace platform {
class Shape;
}
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;
class Table;
class TracksPlot;

class TTpsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTpsPanel(QWidget* parent = nullptr);
    ~TTpsPanel() override;

    void SetTable(Table* TableComp);

    // Captions and curves from the table's set.
    void ShowTpsParams();
    void SetBusyIndicator(bool On);
    // The live angle line at this angle; the chart repaints only where the line was and is.
    void ShowLiveAngle(double Degrees);
    // The style sheet of the output strip `Name`'s frame: `Background` (a colour, or
    // "transparent" for an empty strip) within a 2 px border in `Border`. Filled or empty, the
    // strip keeps its size, so nothing below it moves.
    static QString StripFrameStyle(const QString& Name, const QString& Background, const QString& Border);

    // Step buttons (tag 1 up, 0 down) and their auto-repeat.
    void MinusBtnClick(QObject* Sender);
    void MinusBtnMouseDown(QObject* Sender);
    void TimerPlusMinusButtonsTimer();
    void MinusBtnMouseUp();
    // Loads and sends the selected preset.
    void SettingsComboChange();
    // Hidden modes: more presets and the counts view; the selectors of every parameter.
    void Rectangle16Click();
    void InCounts_CheckBoxChange();
    void Out1RectClick();

    // After a converter answered: before the version test only "Mine" stays offered ...
    void OfferOnlyMine();
    // ... and once it passed, the settings unlock with the presets of the device code.
    void OfferPresets(int DeviceCode);
    bool PresetItemVisible(int Item) const { return PresetVisible[Item]; }
    // What the read and write buttons do when their animation ends (tags 0 to 3).
    void ReadTabAction(int Tag);

    qint32 ExpertClicks = 0;
    qint32 Out1Clicks = 0;
    qint32 PlusMinusTicks = 0;
    qint32 PlusMinusDirection = 0;

    // Controls the main window also reaches.
    QFrame* Out1Rect = nullptr;
    QFrame* Out2Rect = nullptr;
    QFrame* RectangleAT = nullptr;
    QLabel* Out1_lbl = nullptr;
    QLabel* Out2_lbl = nullptr;
    QLabel* At_lbl = nullptr;
    QWidget* Layout10 = nullptr;
    QWidget* Layout44 = nullptr;
    QWidget* Layout45 = nullptr;
    QWidget* LayoutAT = nullptr;
    QWidget* LayoutOUT2 = nullptr;
    QButtonGroup* ChooseButtons = nullptr;
    std::array<QRadioButton*, kTpsControlCount> Selectors{};  // by TpsControl
    QComboBox* SettingsCombo = nullptr;
    QPushButton* PlusBtn = nullptr;
    QPushButton* MinusBtn = nullptr;
    QCheckBox* InCounts_CheckBox = nullptr;
    QTimer* TimerPlusMinusButtons = nullptr;
    QCustomPlot* TracksChart = nullptr;
    QCPCurve* Track1Series = nullptr;
    QCPCurve* Track2Series = nullptr;
    QCPCurve* WotSeries = nullptr;
    QCPCurve* AtSeries = nullptr;
    QCPCurve* AngleSeries = nullptr;  // the live angle marker, moved by ShowLiveAngle
    QWidget* CalibrationAniRect = nullptr;
    // Set by the window: the background whose clicks count towards the expert mode, and the
    // connection page's indicator that the busy indicator shows too.
    platform::Shape* Rectangle16 = nullptr;
    QWidget* BtAniIndicator = nullptr;

    QRadioButton* selector(TpsControl Control) const { return Selectors[static_cast<int>(Control)]; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct SelectorSpec {
        TpsControl control;
        const char* caption;  // the design's caption until the first redraw
    };
    void buildStrips();
    void buildChart();
    QRect liveAngleStrip(double Degrees) const;
    QRadioButton* addSelector(TpsControl Control, const QString& Caption, QWidget* Parent);
    void addSelectors(QWidget* Parent, QBoxLayout* Layout, std::initializer_list<SelectorSpec> Specs);
    QVBoxLayout* stripColumn(QFrame* Strip, QLabel*& Label, const char* LabelName);
    QFrame* wrappedStrip(QWidget*& Wrapper, const char* WrapperName, const char* Name, const char* Fill);
    // Hidden until the eleventh click on the OUT1 strip.
    QList<QWidget*> revealedSelectors() const;
    void setPresetVisible(int Item, bool Visible);
    void showPresetOffer(int Item);
    void sendSet();
    // Ends the hold of a step button: the timer stops, the set goes out after the click.
    void releaseStepButton();

    Table* TableComp = nullptr;
    TracksPlot* Tracks = nullptr;  // TracksChart
    bool MouseHolding = false;  // a step button is held with the mouse, on it or off it
    std::array<bool, kPresetCount> PresetVisible{true, true, true, true, true, true};
    int ChosenPreset = -1;  // the item the box last accepted
    bool HoldSend = false;  // a selection made after a failed read sends nothing
};
