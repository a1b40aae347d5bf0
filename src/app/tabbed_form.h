#pragma once
// The main window. Its methods are spread over several tabbed_form_*.cpp files, one per page
// or concern; this header is the one declaration of the class, in sections of the same split.
// Controls carry their design names as objectName; the fields below point at them (the window
// owns them as children).
#include "bus/broadcaster.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDial;
class QDoubleSpinBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class TBTMethod;
class TLinkLease;
class TRXTX;
class Table;
class TTovixLog;
class TTpsPanel;
class UpdateThread;
struct TabGrid;
namespace platform {
class Animation;
class ChartBase;
class Shape;
}  // namespace platform

class TTabbedForm : public QMainWindow, public TMessageReceiver {
    Q_OBJECT
public:
    explicit TTabbedForm(QWidget* parent = nullptr);
    ~TTabbedForm() override;

    void Dispatch(TBroadcastMessage& Message) override;

    // ---- Life cycle (tabbed_form.cpp) -------------------------------------------------------
    void FormShow();
    void INIT();
    // False when the close is refused: a firmware update or a parameter write still runs.
    bool FormClose();
    bool InitDone() const { return initDone; }
    // Closing has begun: nothing starts a converter command any more.
    bool Closing() const { return closing; }

    // Components, created by INIT in this order. The window owns them all; it stops and frees
    // the workers' components first, then the bus and the grid record they use.
    std::unique_ptr<TabGrid> RefGrid;
    std::unique_ptr<TTovixBroadcaster> Broadcaster;
    std::unique_ptr<TBTMethod> BtMethod;
    std::unique_ptr<TRXTX> RxTx;
    std::unique_ptr<Table> TableComp;
    std::unique_ptr<TTovixLog> Log;

    quint8 LanguageFlag = 0;  // 1 English, anything else Russian
    QString WorkFolder;
    quint8 CellIndexA = 0;
    quint8 CellIndexB = 0;
    quint8 KickDownCell = 0;
    qint32 MultimeterChannel = 0;  // 1 One, 2 Two, 3 AT, 4 REF, 5 O2, 6 IAT
    qint32 Countdown = 0;
    QString ProgramStateFile;  // "config.cfg" in the working directory

    QStackedWidget* MTabControl = nullptr;  // pages 0 connection, 1 tables, 2 log, 3 dashboard, 4 more
    QWidget* TabItem1 = nullptr;            // the connection page

    // ---- Bottom bar and tab selectors (tabbed_form_tab_selectors.cpp) ------------------------
    void BeforeBtConnect();

    platform::Shape* Rectangle18 = nullptr;
    QWidget* Layout22 = nullptr;  // the five tab selectors
    platform::Shape* BTTabSel_rect = nullptr;
    platform::Shape* TabTabSel_rect = nullptr;
    platform::Shape* LogTabSel_rect = nullptr;
    platform::Shape* DashTabSel_rect = nullptr;
    platform::Shape* MoreTabSel_rect = nullptr;
    platform::Animation* BTTabSel_ani = nullptr;
    platform::Animation* TabTabSel_ani = nullptr;
    platform::Animation* LogTabSel_ani = nullptr;
    platform::Animation* DashTabSel_ani = nullptr;
    platform::Animation* MoreTabSel_ani = nullptr;
    platform::Shape* About_ImageButton = nullptr;
    platform::Animation* About_BitAni = nullptr;
    void About_ImageButtonClick(QObject* Sender);
    void About_BitAniFinish(platform::Animation* Sender);

    // ---- Connection tab and connection timer (tabbed_form_bluetooth.cpp) ---------------------
    // The five selectors of the bottom bar; the Bluetooth one (tag 0) also restarts the link.
    void BTTabSel_rectClick(QObject* Sender);
    void BTTabSel_aniFinish(platform::Animation* Sender);
    void TimerBTTimer();
    void TextConnectionChange();
    // Shows the countdown, arms TimerBT and (re)starts the connection: the Bluetooth selector on
    // the connection page and the link-lost message.
    void RestartLink();

    QTimer* TimerBT = nullptr;             // 1 s; runs from a link restart until the link is up
    platform::Shape* BtAniIndicator = nullptr;  // the countdown over the window; holds BtTime_lbl
    QLabel* BtTime_lbl = nullptr;
    platform::Shape* BtAniRect = nullptr;  // the Bluetooth picture over the window

    // ---- Toasts (tabbed_form_toast.cpp) -------------------------------------------------------
    // Both may be called from any thread; they post their own copy of the text to the UI thread.
    void ToastMessage_On(const QString& Text);
    void ToastMessage_Off(const QString& Text);
    void ToastAnimationFinish(platform::Animation* Sender);

    QWidget* ToastLayout = nullptr;
    platform::Shape* MessageRect = nullptr;
    platform::Shape* MsgText = nullptr;
    platform::Animation* ToastAnimation = nullptr;

    // ---- Language button and multimeter channels (tabbed_form_channels.cpp) ------------------
    void Lang_txtClick(QObject* Sender);
    void LangAnimationFinish(platform::Animation* Sender);
    void ResetMultimeterImages();

    platform::Shape* RoundRect1 = nullptr;
    platform::Shape* Lang_txt = nullptr;
    platform::Animation* LangAnimation = nullptr;
    QWidget* Buttons_layout = nullptr;
    platform::Shape* ChannelRects[6] = {};  // One_rect, Two_rect, AT_rect, REF_rect, O2_rect, IAT_rect
    platform::Shape* ChannelTexts[6] = {};  // One_txt, Two_txt, AT_txt, REF_txt, O2_txt, IATBTN_txt
    platform::Animation* ChannelAnis[6] = {};  // One_ani ... IAT_ani
    platform::Shape* MultimeterRectangle = nullptr;
    platform::Shape* MultimeterImages[6] = {};  // TpsMultimeter1_img ... TpsMultimeterIAT_img
    QLabel* OffsetLabel = nullptr;
    platform::Shape* OxBase_rect = nullptr;
    platform::Shape* OxMeter_rect = nullptr;  // the O2 bar inside OxBase_rect
    QLabel* OxValue_lbl = nullptr;

    // ---- Language texts (tabbed_form_language.cpp) -------------------------------------------
    void ApplyLanguage(quint8 Flag);

    // ---- Connection page (tabbed_form_connection_page.cpp) -----------------------------------
    QPlainTextEdit* TextConnection = nullptr;
    QBoxLayout* ConnectionPageLayout = nullptr;

    // ---- Tables page (tabbed_form_tables.cpp) ------------------------------------------------
    void TabMore_rectClick(QObject* Sender);
    void TabMoreImg_aniFinish(platform::Animation* Sender);
    void TabMoreLayout_aniFinish(platform::Animation* Sender);
    void Defaults_rctClick(QObject* Sender);
    void Defaults_aniFinish(platform::Animation* Sender);
    void TableChartGesture(QObject* Sender, int GestureId);
    void ZoomMoveTable_sbtnClick(QObject* Sender);
    void ZoomTable_btnClick(QObject* Sender);

    QTabWidget* Table_tabcontrol = nullptr;
    platform::Shape* TabTopRectangle = nullptr;
    QBoxLayout* TabTopBarLayout = nullptr;  // the top bar's buttons, left to right
    platform::Shape* Rectangle8 = nullptr;
    QBoxLayout* TableToolBarLayout = nullptr;
    platform::ChartBase* TableChart = nullptr;
    QToolButton* ZoomMoveTable_sbtn = nullptr;
    platform::Shape* TabMore_rect = nullptr;
    platform::Shape* TabMore_img = nullptr;
    platform::Animation* TabMoreImg_ani = nullptr;
    platform::Animation* TabMoreRect_ani = nullptr;
    QWidget* TabMore_layt = nullptr;
    platform::Animation* TabMoreLayout_ani = nullptr;
    platform::Shape* Defaults_rct = nullptr;
    platform::Animation* Defaults_ani = nullptr;
    platform::Shape* TabReset_rect = nullptr;
    platform::Animation* TabReset_ani = nullptr;
    // SmoothMaf_nb, SmoothTps_nb, SmoothRpm_nb, MafTime_nb, Treshold_nb, EnrichmentFactor_nb,
    // EnleanmentFactor_nb, TpsThreshold_nb: the table's eight setting boxes, in this order.
    QDoubleSpinBox* SettingBoxes[8] = {};

    // ---- MAF table editing on the tables, log and dashboard pages (tabbed_form_table_edit.cpp) --
    // Builds the edit-series selectors, the extrapolation and interpolation buttons of the three
    // pages, "1:1" and the undo and redo buttons.
    void buildTableEditControls();
    void TabEdit_spbtnClick(QObject* Sender);
    void IatCorrEdit_spbtnClick(QObject* Sender);
    void EctCorrEdit_spbtnClick(QObject* Sender);
    void TrainedEdit_spbtnClick(QObject* Sender);
    void TabExtrap_btnClick(QObject* Sender);
    void TabInterp_btnClick(QObject* Sender);
    void OneToOne_txtClick(QObject* Sender);
    void OneToOne_aniFinish(platform::Animation* Sender);
    void TabUndo_btnClick(QObject* Sender);
    void TabRedo_btnClick(QObject* Sender);

    QToolButton* TabEdit_spbtn = nullptr;
    QToolButton* IatCorrEdit_spbtn = nullptr;
    QToolButton* EctCorrEdit_spbtn = nullptr;
    QToolButton* TrainedEdit_spbtn = nullptr;
    QLabel* TabChartCurve_lbl = nullptr;
    QToolButton* TabExtrap_btn = nullptr;
    QToolButton* LogExtrap_btn = nullptr;
    QToolButton* DashExtrap_btn = nullptr;
    QToolButton* TabInterp_btn = nullptr;
    QToolButton* LogInterp_btn = nullptr;
    QToolButton* DashInterp_btn = nullptr;
    platform::Shape* OneToOne_rndrect = nullptr;
    platform::Shape* OneToOne_txt = nullptr;
    platform::Animation* OneToOne_ani = nullptr;
    QToolButton* TabUndo_btn = nullptr;
    QToolButton* TabRedo_btn = nullptr;
    QToolButton* LogUndoBtn = nullptr;
    QToolButton* LogRedo_btn = nullptr;

    // ---- File commands and save-all (tabbed_form_files.cpp) ----------------------------------
    void TabOpen_rectClick(QObject* Sender);
    void TabOpen_aniFinish(platform::Animation* Sender);
    void SaveAll_rectClick(QObject* Sender);
    void SaveAll_aniFinish(platform::Animation* Sender);

    platform::Shape* TabOpen_rect = nullptr;
    platform::Shape* TabSave_rect = nullptr;
    platform::Shape* LogOpen_rct = nullptr;
    platform::Shape* LogSave_rct = nullptr;
    platform::Animation* FileAnis[4] = {};  // TabOpen_ani, TabSave_ani, LogOpen_ani, LogSave_ani
    platform::Shape* SaveAll_rect = nullptr;
    platform::Shape* RoundRect5 = nullptr;
    platform::Animation* SaveAll_ani = nullptr;

    // ---- Log page (tabbed_form_log_page.cpp) --------------------------------------------------
    void ZoomMoveLog_sbtnClick(QObject* Sender);

    platform::Shape* LogTop_rect = nullptr;
    QBoxLayout* LogTopBarLayout = nullptr;
    platform::Shape* Rectangle9 = nullptr;  // the log chart's tool bar
    QBoxLayout* LogToolBarLayout = nullptr;
    platform::ChartBase* ChartLog = nullptr;
    platform::ChartBase* ChartO2 = nullptr;
    QToolButton* ZoomMoveLog_sbtn = nullptr;
    QWidget* LogSetup_layt = nullptr;
    QScrollArea* Log_VScrlBox = nullptr;
    platform::Shape* LogSetup_rect = nullptr;

    // ---- Log charts: navigation, gestures, log setup panel, dashboard chart (tabbed_form_log.cpp)
    // Creates the setup panel's animations and SpeedButton3 and binds the charts' events.
    void buildLogChartControls();
    void ChartLogScroll(QObject* Sender);
    void ChartLogZoom(QObject* Sender);
    void ChartLogUndoZoom(QObject* Sender);
    void ChartLogGesture(QObject* Sender, int GestureId);
    void LogSetup_rectClick(QObject* Sender);
    void LogSetup_aniFinish(platform::Animation* Sender);
    void LogSetupLayout_aniFinish(platform::Animation* Sender);
    void DashChartGesture(QObject* Sender, int GestureId);
    void SpeedButton3Click(QObject* Sender);
    void DashChartClick(QObject* Sender);

    platform::Animation* LogSetup_ani = nullptr;
    platform::Animation* LogSetupRect_ani = nullptr;
    platform::Animation* LogSetupLayout_ani = nullptr;
    QToolButton* SpeedButton3 = nullptr;

    // ---- Dashboard page (tabbed_form_dashboard.cpp) ------------------------------------------
    void StartStop_rectClick(QObject* Sender);
    // Stops a running stream and waits until its reader has let go of the link, so the command
    // that follows finds it free.
    void StopStreamBeforeCommand();
    void buildStartStopCopies(QWidget* parent);  // GStartStop_rct and RoundRect11, hidden
    void setStartStopPictures(bool running);
    void copyLiveSettingsToLog();
    void Throttle_rectClick(QObject* Sender);
    void Throttle_aniFinish(platform::Animation* Sender);
    void BtnOkClosesViewClick(QObject* Sender);
    void SetupPanel_aniFinish(platform::Animation* Sender);  // OS_Setup_ani, TPS_Setup_ani, Corr_Setup_ani
    void ShowRefInputMode(bool On);
    void ZoomMoveDashChart_sbtnClick(QObject* Sender);

    platform::Shape* DashTop_rect = nullptr;
    QWidget* Menu_rect = nullptr;  // the menu bar; holds the command bar Menu_lay
    QBoxLayout* DashTopBarLayout = nullptr;
    QBoxLayout* DashBodyLayout = nullptr;
    platform::Shape* StartStop_rect = nullptr;
    platform::Shape* Start_img = nullptr;
    platform::Shape* Stop_img = nullptr;
    platform::Shape* Throttle_rect = nullptr;
    platform::Shape* ThrottleMeter_rect = nullptr;  // the live angle strip inside Throttle_rect
    platform::Shape* Throttle_img = nullptr;
    platform::Animation* Throttle_ani = nullptr;
    QDoubleSpinBox* TPSAngle_numbox = nullptr;
    platform::Shape* BackButton_rect = nullptr;
    platform::Shape* DashMore_rect = nullptr;
    platform::Shape* RoundRect8 = nullptr;
    QWidget* TpsPanel = nullptr;  // the output strips and parameter selectors
    QWidget* Layout44 = nullptr;
    QWidget* Layout45 = nullptr;
    QRadioButton* RB_AT = nullptr;
    QRadioButton* RB_AT_AlphaMax = nullptr;
    QRadioButton* RB_AT_AlphaMin = nullptr;
    QRadioButton* RB_AT_MIN = nullptr;
    QWidget* TPS_Setup_layout = nullptr;
    platform::Animation* TPS_Setup_ani = nullptr;
    QPushButton* Button4 = nullptr;  // the TPS setup panel's OK
    QCheckBox* RefSwitch = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QWidget* Oxygen_Sensor_layout = nullptr;
    platform::Animation* OS_Setup_ani = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QPushButton* BtnOkClosesView = nullptr;
    QPushButton* OsTest_btn = nullptr;
    QWidget* Corr_Setup_layout = nullptr;
    platform::Animation* Corr_Setup_ani = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* Corr_txt = nullptr;
    platform::Shape* Borders_rect = nullptr;
    QSlider* TrackBarMafNach = nullptr;
    QSlider* TrackBarMafKon = nullptr;
    platform::Shape* DashChart_rect = nullptr;
    platform::ChartBase* DashChart = nullptr;
    QToolButton* ZoomMoveDashChart_sbtn = nullptr;
    QWidget* Hotkeys_layout = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // ---- O2 sensor setup panel and the O2 gauge (tabbed_form_o2_setup.cpp) ---------------------
    void OxBase_rectClick(QObject* Sender);
    void Ox_aniFinish(platform::Animation* Sender);
    void FillO2RefGrid_btnClick(QObject* Sender);
    void ComboBoxO2Change(QObject* Sender);
    void OffsetO2_dialChange(QObject* Sender);

    QComboBox* ComboBoxO2 = nullptr;
    QComboBox* ComboBoxO2Output = nullptr;
    QDial* OffsetO2_dial = nullptr;
    QDoubleSpinBox* O2Offset_numbox = nullptr;
    QDoubleSpinBox* O2Ref_numbox = nullptr;
    QPushButton* FillO2RefGrid_btn = nullptr;
    platform::Shape* Ox_img = nullptr;
    platform::Animation* Ox_ani = nullptr;
    qint32 OffsetO2DialLast = 0;  // the offset dial's angle at its last change, cut toward zero
    QComboBox* ComboBoxAutoCorrType = nullptr;

    // ---- Correction controls, apply to the table, MAF window (tabbed_form_corrections.cpp) -------
    void DashAutoRectClick(QObject* Sender);
    void Marker_rectMouseDown(QObject* Sender);
    void Marker_rectMouseUp(QObject* Sender);
    void CorrSetup_rectClick(QObject* Sender);
    void CorrSetup_aniFinish(platform::Animation* Sender);
    void Corr_dialChange(QObject* Sender);
    void Corr_numboxChange(QObject* Sender);
    void ButtonPlusClick(QObject* Sender);
    void ButtonMinusClick(QObject* Sender);
    void RadioButton1Change(QObject* Sender);
    void ComboBoxAutoCorrTypeChange(QObject* Sender);
    void DashApplyToTable_rectClick(QObject* Sender);
    void DashApplyToTable_aniFinish(platform::Animation* Sender);
    void TrackBarMafNachChange(QObject* Sender);
    void ShowBordersSliders_rectClick(QObject* Sender);
    void ClearTrainedInWindow_sbtnClick(QObject* Sender);
    void ClearTrainedAll_sbtnClick(QObject* Sender);
    // The correction box's new value, rounded to its decimals with halves to even; its change
    // handler runs when the value changes.
    void SetCorrectionValue(double Value);
    // Marker on (white to red) or off (the colours of the release: the mouse's or Space's).
    void SetMarker(bool On, quint32 OffFrom = 0xFF282727, quint32 OffTo = 0xFF444343);

    platform::Shape* Correction_rect = nullptr;
    QPushButton* Corr_btn = nullptr;
    QLabel* Corr_lbl = nullptr;
    QLabel* CorrType_lbl = nullptr;
    QDial* Corr_dial = nullptr;
    QDoubleSpinBox* Corr_numbox = nullptr;
    QPushButton* ButtonPlus = nullptr;
    QPushButton* ButtonMinus = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // "Out"
    QRadioButton* RadioButton2 = nullptr;  // "Offset°", the offset mode
    QRadioButton* RadioButton3 = nullptr;  // "Min"
    QRadioButton* RadioButton4 = nullptr;  // "Max"
    platform::Shape* DashAutoRect = nullptr;
    platform::Shape* RoundRect10 = nullptr;
    platform::Shape* DashAutoDisabled_img = nullptr;
    platform::Shape* DashAutoEnabled_img = nullptr;
    platform::Shape* CorrSetup_rect = nullptr;
    platform::Shape* CorrSetup_img = nullptr;
    platform::Animation* CorrSetup_ani = nullptr;
    platform::Animation* CorrTxt_ani = nullptr;
    platform::Shape* Marker_rect = nullptr;
    platform::Shape* RoundRect12 = nullptr;
    platform::Shape* DashApplyToTable_rect = nullptr;
    platform::Shape* RoundRect9 = nullptr;
    platform::Animation* DashApplyToTable_ani = nullptr;
    platform::Animation* BitmapAnimation9 = nullptr;
    QDoubleSpinBox* MafBeg_nbox = nullptr;
    QDoubleSpinBox* MafEnd_nbox = nullptr;
    QLabel* Pulsations_lbl = nullptr;
    platform::Shape* ShowBordersSliders_rect = nullptr;
    platform::Shape* Rectangle11 = nullptr;  // hidden bar of the two clear buttons
    QToolButton* ClearTrainedInWindow_sbtn = nullptr;
    QToolButton* ClearTrainedAll_sbtn = nullptr;
    float CorrDialLast = 0;  // the correction dial's angle at its last change

    // ---- Hot keys (tabbed_form_hot_keys.cpp) ----------------------------------------------------
    // A key pressed in this window: true when it was a hot key that acted (the key is consumed).
    bool FormKeyDown(QObject* Sender, QKeyEvent* Event);
    // A key released: a real Space release ends the marker.
    void FormKeyUp(QObject* Sender, QKeyEvent* Event);

    // ---- TPS parameters and the read/write buttons (tabbed_form_tps.cpp) ----------------------
    // Builds the TPS panel (TpsPanel points at it) and puts the read and write buttons on the
    // tables and dashboard bars; called by buildDashboardPage.
    QWidget* buildTpsPanel(QWidget* parent);
    void ReadTab_rectClick(QObject* Sender);
    void ReadTab_aniFinish(platform::Animation* Sender);
    void RunPendingReadWrite();
    void ShowTpsParams();
    void SetBusyIndicator(bool On);

    TTpsPanel* TpsControls = nullptr;  // the parameter selectors, presets, step buttons, TracksChart
    platform::Shape* ReadTab_rect = nullptr;
    platform::Shape* WriteTab_rect = nullptr;
    platform::Shape* DashReadTab_rect = nullptr;
    platform::Shape* DashWriteTab_rect = nullptr;
    platform::Shape* DashEngineTemp_rect = nullptr;
    platform::Animation* ReadTabAnis[6] = {};  // ReadTab_ani, WriteTab_ani, DashReadTab_ani, DashWriteTab_ani,
                                               // DashEngineTemp_ani, BackAnimation: the tags 0 to 5

    // ---- Calibration, angle offset, reference switch and reset (tabbed_form_tps_setup.cpp) -----
    // Binds the calibration controls of the TPS setup panel and makes the countdown timer;
    // called by buildDashboardPage.
    void bindCalibrationControls(QWidget* Panel);
    // What other commands show while a long command runs: the parameter write, the firmware
    // update, or the calibration's countdown, whose read at its end must find the link free.
    // Empty when none runs.
    QString LongCommandText() const;
    // Commands are refused with that text while a long command runs (true when refused).
    bool RefuseWhileLongCommand();
    // The link for a one-shot command: refused (with its message, an empty lease) when no
    // converter is connected, a long command runs or another user holds the link; a running
    // stream is stopped first.
    TLinkLease TakeLinkForCommand(const QString& BusyText);
    void Calibrate_btnClick(QObject* Sender);
    void TimerCalibrationTimer();
    void SmoothTps_nbChange(QObject* Sender);
    void RefSwitchClick(QObject* Sender);
    void TabReset_rectClick(QObject* Sender);
    void TabReset_aniFinish(platform::Animation* Sender);

    QRadioButton* Closed_rb = nullptr;
    QRadioButton* Open_rb = nullptr;
    QButtonGroup* TpsOpenClose = nullptr;
    QPushButton* Calibrate_btn = nullptr;
    QTimer* TimerCalibration = nullptr;    // 1 s while the calibration counts down
    qint32 CalibrationCountdown = 0;       // apart from the connection's Countdown

    // ---- More page and the firmware update (tabbed_form_more_page.cpp) -----------------------
    void FwUpd_rectClick(QObject* Sender);
    // Starts the update from an .enc file (message handler, MSG_FILE_CHOSEN).
    void StartFirmwareUpdate(const QString& FileName);
    void SetUpdateControlsEnabled(bool Enabled);
    bool UpdateRunning() const;
    // The parameter write and the firmware update hold the link for long, and cut off they leave
    // the converter half-written: the message of the one that runs (empty when none), which
    // refuses other commands and closing the window.
    QString ConverterWorkText() const;

    platform::Shape* FwUpd_rect = nullptr;
    std::unique_ptr<UpdateThread> FirmwareUpdate;
    QPushButton* ButtonStorageManagement = nullptr;
    QPushButton* Buttontst = nullptr;
    QBoxLayout* MorePageLayout = nullptr;
    platform::Shape* Rectangle16 = nullptr;  // the page background; clicks count towards the expert mode

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildConnectionPage();
    QWidget* buildTablesPage();
    // The table settings panel's captions and the eight setting boxes (SettingBoxes).
    QGridLayout* buildSettingRows(QWidget* panel);
    QWidget* buildLogPage();
    QWidget* buildDashboardPage();
    QWidget* buildMorePage();
    void buildBottomBar();
    void buildToast();
    void buildConnectionIndicator();
    void buildChannelButtons(QWidget* parent);
    // The offset dial with its box in the middle, and the picture of the O2 gauge.
    QWidget* buildO2OffsetDial(QWidget* panel);
    void buildO2GaugePicture();
    void bindO2Setup();
    // Correction_rect: the correction dial, its box and buttons, the dial modes, the
    // autocorrection switch, the setup and apply buttons and the MAF window's button.
    void buildCorrectionControls(QWidget* parent, QBoxLayout* column);
    // The MAF window panel Borders_rect with its sliders, boxes and width label.
    void buildMafWindow(QWidget* parent, QBoxLayout* column);
    // The marker area of the connection page around the connection log.
    void buildMarkerArea(QWidget* page, QBoxLayout* body);
    void bindCorrections();
    // A file command button (tag 0 to 3: open or save, even tags open) with its animation, bound
    // and added to a top bar.
    platform::Shape* addFileCommand(platform::Shape* bar, QBoxLayout* row, const QString& name,
                                    const QString& animationName, int tag);
    // The stop and join of every component with a worker; runs once, before destruction.
    void shutdownComponents();

    bool initDone = false;      // INIT has run (set first, never cleared)
    bool initComplete = false;  // ... and built every component
    bool closing = false;       // FormClose has begun closing (never cleared)
};

extern TTabbedForm* TabbedForm;
// Whether the link was up at the connection timer's last look (true when the program starts), so
// the lost-link notice and sound come once per loss.
extern bool LinkWasUp;
// The text of the Defaults notice in the current language.
extern QString DefaultsText;
// The notice when the connection timer finds the link down, in the current language.
extern QString LinkLostText;
