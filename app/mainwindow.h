#pragma once

#include "kestildata.h"

#include <QHash>
#include <QIcon>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace Ui {
class MainWindow;
}

class Kestil;
class KestilConfigModel;
class KestilPadDelegate;
class KestilPadModel;
class KestilSetlistDelegate;
class KestilSetlistModel;
class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QTimer;
class WinDriverPlatform;

// The configurator's only window. Its slots are spread over one file per concern:
// mainwindow.cpp (construction, wiring, navigation), mainwindow_refresh.cpp (updateUX),
// mainwindow_dataviews.cpp (views, setlist tabs, transfers), mainwindow_update.cpp (firmware
// update page), mainwindow_files.cpp (import, export, PDF), mainwindow_debug.cpp (Debug page
// and file drops).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Pages of the stack, by index.
    enum Page { PAGE_HOME = 0, PAGE_UPDATE, PAGE_SETLISTS, PAGE_PADS, PAGE_CONFIG, PAGE_DEBUG };

    // A styled modal message box; returns the QMessageBox::StandardButton pressed. Return
    // presses defaultButton when one is given.
    int popMessageBox(const QString &title, const QString &text, QMessageBox::Icon icon,
                      int buttons, int defaultButton = QMessageBox::NoButton);

    // Seams: every message box and file dialog of the window goes through these, so a test
    // answers them. Empty functions mean the real box and the platform's dialog.
    using MessageBoxHook = std::function<int(const QString &title, const QString &text,
                                             QMessageBox::Icon icon, int buttons)>;
    enum class FileDialogKind { Open, Save };
    // Returns the chosen path, or an empty text when cancelled.
    using FileChooser = std::function<QString(FileDialogKind kind, const QString &caption,
                                              const QString &folder, const QString &filter)>;
    MessageBoxHook messageBoxHook;
    FileChooser fileChooser;

    // Settings: the folder of the last file dialog, the file name that reveals the Debug page,
    // and the maker's web address opened by the logo button.
    static const QString lastDirectorySetting;
    static const QString revealNameSetting;
    static const QString defaultRevealName;
    static const QString helpUrlSetting;
    static const QString defaultHelpUrl;

    static constexpr int updateDebounceMs = 2000;
    static constexpr int epochTimerMs = 1000;
    // Columns 0 to 4 of the setlist table, and each of the pad table's four columns.
    static constexpr int SETLIST_COLUMN_SIZES[5] = {50, 250, 65, 65, 65};
    static constexpr int PAD_COLUMN_SIZE = 125;
    // Versions above this one speak the configurator's protocol.
    static constexpr quint32 lastIncompatibleFirmware = 552;
    // Up to this version the device has not told its version yet.
    static constexpr quint32 lastUnretrievedFirmware = 532;

    Ui::MainWindow *ui = nullptr;
    QString lastDirectory;
    QString styleSheet;

    // Device side.
    Kestil *kestil = nullptr;
    KestilData *kestilData = nullptr;
    KestilConfigModel *kestilConfigModel = nullptr;
    KestilPadModel *kestilPadModel = nullptr;
    KestilPadDelegate *kestilPadDelegate = nullptr;
    KestilSetlistModel *kestilSetlistModel = nullptr;
    KestilSetlistDelegate *kestilSetlistDelegate = nullptr;

    // Computer side.
    Kestil *virtualKestil = nullptr;
    KestilData *virtualKestilData = nullptr;
    KestilConfigModel *virtualConfigModel = nullptr;
    KestilPadModel *virtualPadModel = nullptr;
    KestilPadDelegate *virtualPadDelegate = nullptr;
    KestilSetlistModel *virtualSetlistModel = nullptr;
    KestilSetlistDelegate *virtualSetlistDelegate = nullptr;

    // Firmware loaded for the next update.
    bool firmwareLoaded = false;
    int loadedFirmwareVersion = 0;
    QString loadedFileName;

    quint32 epochSeconds = 0;
    bool epochShown = false;

    // 0: the computer-side data is shown and editable; 1: the device data, read-only.
    int dataMode = 0;
    KestilData *currentData = nullptr;
    Kestil *currentKestil = nullptr;
    KestilSetlistModel *currentSetlistModel = nullptr;

    // Serial number and date code remembered before a firmware update.
    quint32 savedSerialNumber = 0;
    quint32 savedDateCode = 0;
    bool restoreSerialPending = false;

    bool dfuUnavailableShown = false;
    bool driverPromptActive = false;
    // Seam of the driver installation: null means the system's own platform, which needs a
    // driver only on Windows; a platform given here counts as one that does.
    WinDriverPlatform *driverPlatform = nullptr;

    // Setlist tab memory: the side the tabs were last built from and the tab shown on each.
    Kestil *prevKestilPointer = nullptr;
    int prevKestilIndex = 0;
    int prevVirtualIndex = 0;
    // The tabs' logos by setlist type, made once.
    QHash<int, QIcon> setlistTabIcons;

    // Paths dropped on the Debug page for merge and split; empty until a file was dropped.
    QString droppedBinaryPath;
    QString droppedJsonPath;
    QString droppedPackagePath;

    QTimer *epochTimer = nullptr;
    // The refresh is setting the configuration widgets: their changes are not edits.
    bool showingParams = false;

    // The computer-side parts as they were at the last export, import or transfer (or at
    // start): closing asks before it drops a part that differs. Empty: kept nowhere (a transfer
    // to the device was cut off), whatever the part holds.
    std::optional<QList<setlist>> keptSetlists;
    std::optional<QList<pad>> keptPads;
    std::optional<ConfigParams> keptConfig;
    // The parts the last transfer to the device sent: setlists, pads, config.
    QList<bool> sentToDevice;
    // The chosen computer-side parts, as they stand now, are kept elsewhere.
    void markComputerSideSaved(bool setlists, bool pads, bool config);
    // What closing would lose: "setlists", "pads", "configuration", in that order.
    QStringList unsavedComputerParts() const;

    void setTableViewColumnWidth();
    bool loadFile(const QString &path);
    // Writes a split package's "manifest.json" and "binary.bin" into folder, both or neither.
    bool saveBinaryAndManifest(const QByteArray &binary, const QByteArray &manifest,
                               const QString &folder);
    QList<bool> selectSetlistInformation(const setlist &list);
    // leftOut receives the names of the chosen setlists beyond the most that are kept. In append
    // mode, cancelled (when given) tells that the user neither appended nor replaced.
    QList<setlist> selectSetlistDialog(QList<setlist> candidates, bool appendMode,
                                       QStringList &leftOut, bool *cancelled = nullptr);
    // One box naming the setlists left out and those that lost tracks, the first thirty of each
    // and how many more; nothing when both are empty.
    void tellLeftOut(const QStringList &setlists, const QStringList &cutSetlists);
    void exportAllInJson(bool setlists, bool pads, bool config);

    // The file name whose drop reveals the Debug page (setting, with its default).
    static QString revealName();

public slots:
    // Refresh.
    void updateUX();

    // Update page.
    void onClick_updateDevice();
    void onClick_browseFile();

    // Navigation and the logo.
    void onClick_setInterfaceMode();
    void onClick_help();

    // Files.
    void onClick_exportSetlistToPDF();
    void onClick_exportJson();
    void onClick_importJson();

    // Debug page.
    void onClick_setSNAndCode();

    // Setlists.
    void onClick_moveUp();
    void onClick_moveDown();

    void onClick_startTestMode();

    // Update results.
    void onDFUupdate(bool result);
    void onUpdateFailed(QString reason);
    void onDFUUnavailable(QString reason);
    void onDfuDriverMissing();

    // Device reports that only refresh the window.
    void onKestilConnectionStatusChange();
    void onKestilParameterChange();

    void onDFUFlashProgress(int written, int total);

    void onClick_mergeBinary();
    void onClick_unmergeBinary();

    // Data views.
    void onSetlistChanged();
    void onSetlistRowChanged();
    void moveArrowsUXUpdate();
    void onPadTabChanged();
    void onSetlistTabChanged();
    void onClick_tabUpdateSetlist(int index);
    void onClick_pushUpdateSetlist();
    void onEpochTimerTimeout();
    void onClick_switchDataMode();
    void onClick_newSetlist();
    void onTestParamsChanged();
    void onClick_transfer();
    void onParamChange(QVariant value);
    void onTransferInterrupted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createSide(bool virtualDevice);
    void connectButtonsByName();
    void prepareImages();
    void applyStyleNames();
    void setTransferClass(bool connected);
    // The device is on its MIDI ports, master or spare; compatible: connected with a firmware
    // that speaks this configurator's protocol.
    bool deviceConnected() const;
    bool deviceCompatible() const;
    // Why nothing can go to or come from the device now, or an empty text when it can.
    QString deviceUnavailableReason() const;
    void moveSelectedTrack(int step);
    QIcon setlistTabIcon(int type);
    QString chooseFile(FileDialogKind kind, const QString &caption, const QString &folder,
                       const QString &filter);
    // The file a save writes: the chosen one, with the suffix added when its name does not end
    // with it (in place of dots that end it). A file that only the name made here names is
    // replaced only when the user agrees; an empty text means nothing is to be written.
    QString saveTarget(const QString &chosen, const QString &suffix);

    // The combo index and spin value that show a stored parameter, and the stored value that a
    // widget stands for: a widget that cannot show the stored value leaves it as it is.
    static int shownIndex(const QComboBox *combo, quint32 value);
    ConfigParams paramsFromWidgets(const ConfigParams &stored) const;

    // Escapes a text for a rich-text message box.
    static QString escaped(const QString &text);
};
