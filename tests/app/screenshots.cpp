// Renders the custom MIDI message dialog, a styled message box, a window-like panel of styled
// widgets, a sheet of every picture, and the tables, editors and small dialogs
// (screenshots_tables.cpp) to PNG files, for a person to look at.
// Run through make_screenshots.sh; not a test that passes or fails.
#include "screenshots.h"

#include "kestilconfigmodel.h"
#include "midinotedialog.h"
#include "windowfunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>

#include <cstdio>

// Shows the widget and runs pending events so that layout, style polish and painting happen before
// grab() renders it into a pixmap. Prints "wrote" or "FAILED" with the path and returns whether
// the PNG was saved. The table screenshots use it too.
bool save(QWidget *widget, const QDir &out, const QString &name)
{
    widget->show();
    QApplication::processEvents();
    const QString path = out.filePath(name);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

namespace {

// Creates a widget owned by its parent and gives it a fixed geometry, as the form does. The object
// name lets the style sheet's #name rules reach it; a null name leaves the name unset.
template <typename T> T *place(QWidget *parent, const char *name, QRect geometry)
{
    auto *widget = new T(parent);
    if (name)
        widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *b = place<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *l = place<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

// A panel laid out like the main window, with one widget of each styled kind.
QWidget *buildWindowPanel(const QString &sheet, ConfigParams &params)
{
    // The root is named "mainwindow" so the sheet's window rules apply to it. WA_StyledBackground
    // makes a plain QWidget paint its style sheet background, which it otherwise leaves out.
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("mainwindow"));
    central->setStyleSheet(sheet);
    central->setAttribute(Qt::WA_StyledBackground);
    central->resize(920, 600);

    // The left column is 191 pixels wide, and the top bar starts at x = 191 right beside it.
    auto *left = place<QWidget>(central, "left_widget", {0, 0, 191, 601});
    left->setAttribute(Qt::WA_StyledBackground);
    // The empty text leaves room for the SVG that loadSvg puts on the label.
    auto *status = label(left, "left_label", {}, {62, 13, 62, 59});
    loadSvg(QStringLiteral(":/icons/connected.svg"), status);
    label(left, "left_label", QStringLiteral("Kestil connected"), {11, 70, 161, 30})
        ->setAlignment(Qt::AlignCenter);
    // The page buttons' object names and their texts are paired by index; both lists hold five
    // entries.
    const char *pages[] = {"push_update", "push_setlists", "push_pads", "push_configuration",
                           "push_debug"};
    const QStringList texts = {"Update", "Setlists", "Pads", "Configuration", "Debug"};
    // The buttons are stacked 40 pixels apart from y = 130 (130, 170, … 290). Only index 2,
    // "Pads", is checked, to match the "PADS" title in the top bar.
    for (int i = 0; i < 5; ++i) {
        auto *b = button(left, pages[i], texts[i], {20, 130 + 40 * i, 141, 31});
        b->setCheckable(true);
        b->setChecked(i == 2);
    }
    auto *kestil = label(left, "left_label", {}, {40, 390, 121, 71});
    loadSvg(QStringLiteral(":/icons/kestilLogoGreen.svg"), kestil);
    auto *logo = button(left, "helpinfo", {}, {15, 460, 161, 131});
    loadIcon(logo, QStringLiteral(":/icons/nivlen.png"), 30);

    auto *top = place<QWidget>(central, "top_widget", {191, 0, 731, 81});
    top->setAttribute(Qt::WA_StyledBackground);
    label(top, "top_label", QStringLiteral("PADS"), {20, 20, 391, 41});
    // Both the computer button and the device button are named "switch", so they share one style
    // rule.
    auto *computer = button(top, "switch", {}, {470, 5, 70, 70});
    loadIcon(computer, QStringLiteral(":/icons/laptopLogoGreen.png"), 5);
    auto *device = button(top, "switch", {}, {650, 5, 72, 70});
    loadIcon(device, QStringLiteral(":/icons/kestilLogo.png"), 5);
    label(top, "transfer", QStringLiteral("Transfer to Kestil"), {540, 0, 111, 30})
        ->setAlignment(Qt::AlignCenter);
    auto *transfer = button(top, "transfer", {}, {570, 22, 50, 40});
    // "class" is set as a dynamic property, so style sheet property selectors can tell the enabled
    // transfer button from the disabled one.
    transfer->setProperty("class", QStringLiteral("connected"));
    loadIcon(transfer, QStringLiteral(":/icons/transferRight.png"), 8);
    auto *transferOff = button(top, "transfer", {}, {410, 22, 50, 40});
    transferOff->setProperty("class", QStringLiteral("disconnected"));
    transferOff->setEnabled(false);
    loadIcon(transferOff, QStringLiteral(":/icons/transferLeft.png"), 8);

    // One tab per mode with its logo. Tab 1 is made current so the selected style shows on a tab
    // that is not the first.
    auto *tabs = place<QTabBar>(central, nullptr, {210, 95, 460, 34});
    const QStringList modes = {"Ableton", "Protools", "Logic", "Reaper", "Midi"};
    for (int i = 0; i < modes.size(); ++i)
        tabs->addTab(QIcon(modeLogo(i)), modes[i]);
    tabs->setCurrentIndex(1);
    auto *readOnly = label(central, nullptr, {}, {850, 90, 51, 51});
    loadIcon(readOnly, QStringLiteral(":/icons/readOnly.png"), 0);

    // The model reads params by reference and is parented to the table. params must therefore
    // outlive the panel; in main it is declared before the panel, so it does.
    auto *table = place<QTableView>(central, nullptr, {210, 135, 330, 290});
    table->setModel(new KestilConfigModel(params, table));
    table->horizontalHeader()->setStretchLastSection(true);
    // Selecting row 2 shows the selection colours in the picture.
    table->selectRow(2);

    // The group shows each input kind once, with checked and unchecked variants side by side, so
    // both states appear in one picture.
    auto *group = place<QGroupBox>(central, nullptr, {555, 135, 350, 290});
    group->setTitle(QStringLiteral("Parameters"));
    label(group, "in_groupbox_param", QStringLiteral("Mode"), {10, 30, 100, 21});
    auto *combo = place<QComboBox>(group, nullptr, {20, 55, 170, 28});
    combo->addItems({"Ableton", "Protools"});
    label(group, "in_groupbox_param", QStringLiteral("Brightness"), {220, 30, 100, 21});
    auto *spin = place<QSpinBox>(group, nullptr, {230, 55, 80, 28});
    spin->setRange(0, 100);
    spin->setValue(50);
    place<QRadioButton>(group, nullptr, {20, 100, 90, 31})->setText(QStringLiteral("Day"));
    auto *night = place<QRadioButton>(group, nullptr, {120, 100, 90, 31});
    night->setText(QStringLiteral("Night"));
    night->setChecked(true);
    auto *midiIn = place<QCheckBox>(group, nullptr, {20, 140, 121, 31});
    midiIn->setText(QStringLiteral("MIDI In"));
    midiIn->setChecked(true);
    place<QCheckBox>(group, nullptr, {150, 140, 121, 31})->setText(QStringLiteral("Off"));
    place<QLineEdit>(group, nullptr, {20, 185, 200, 32})->setText(QStringLiteral("0x1C291CA3"));
    label(group, "kestil_info", QStringLiteral("FW version: 612"), {20, 230, 161, 21});
    label(group, "kestil_info", QStringLiteral("Serial number: 4294967295"), {20, 250, 161, 21});

    // These labels carry the object names the sheet styles for the update area, so their rules
    // show up in the screenshot.
    label(central, "update_warning", QStringLiteral("UPDATE IN PROGRESS\nDO NOT DISCONNECT"),
          {210, 440, 241, 51});
    label(central, "filename", QStringLiteral("kestil_v2.4.1.kbf"), {470, 440, 250, 40});
    button(central, nullptr, QStringLiteral("Update"), {740, 436, 118, 50});
    auto *progress = place<QProgressBar>(central, nullptr, {210, 505, 311, 23});
    progress->setValue(100);
    label(central, "label_flashPercent", QStringLiteral("100%"), {530, 505, 50, 23});
    label(central, "update_hint", QStringLiteral("Hold the Menu button while plugging in."),
          {590, 505, 310, 23});
    auto *importExport = label(central, nullptr, {}, {240, 535, 51, 51});
    loadSvg(QStringLiteral(":/icons/importExport.svg"), importExport);
    button(central, nullptr, QStringLiteral("Export"), {300, 545, 141, 31});
    button(central, nullptr, QStringLiteral("Import"), {450, 545, 141, 31});
    // A disabled button beside the enabled ones shows the sheet's disabled look.
    auto *disabled = button(central, nullptr, QStringLiteral("Disabled"), {600, 545, 141, 31});
    disabled->setEnabled(false);
    // The panel is returned without a parent; the caller owns it and deletes it.
    return central;
}

// Every picture of the resource collection on the dialog background, with its name.
QWidget *buildIconSheet(const QString &sheet)
{
    // 33 names, all looked up under ":/icons/".
    const QStringList names = {"ableton_logo.png",
                               "protools_logo.png",
                               "logic_logo.png",
                               "reaper_logo.png",
                               "midi_logo.png",
                               "nivlen.png",
                               "nivlen.svg",
                               "kestil.svg",
                               "kestilLogo.png",
                               "kestilLogoGray.png",
                               "kestilLogoGray.svg",
                               "kestilLogoGreen.png",
                               "kestilLogoGreen.svg",
                               "laptopLogo.png",
                               "laptopLogoGreen.png",
                               "laptopLogoGreen.svg",
                               "update.svg",
                               "setlist.svg",
                               "pads.svg",
                               "configuration.svg",
                               "configuration.png",
                               "connected.svg",
                               "not connected.svg",
                               "connect_spare.svg",
                               "warning.svg",
                               "transferLeft.png",
                               "transferRight.png",
                               "importExport.svg",
                               "readOnly.png",
                               "add_setlist.png",
                               "help white.svg",
                               "up.png",
                               "down.png"};
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("mainwindow"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(sheet);
    auto *grid = new QGridLayout(panel);
    constexpr int columns = 6;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QStringLiteral(":/icons/") + names[i];
        auto *picture = new QLabel;
        // Names starting with "kestil" get a 100×60 box, the same 5:3 shape as the 240×144 device
        // pictures. All other pictures get 60×60.
        picture->setFixedSize(names[i].startsWith("kestil") ? QSize(100, 60) : QSize(60, 60));
        if (names[i].endsWith(".svg"))
            loadSvg(path, picture);
        else
            loadIcon(picture, path, 0);
        auto *caption = new QLabel(names[i]);
        caption->setObjectName(QStringLiteral("left_label"));
        // Each picture takes two grid rows, the picture and its caption below it, in six columns.
        // Example: i = 7 goes to row 2, column 1, with its caption in row 3.
        grid->addWidget(picture, (i / columns) * 2, i % columns, Qt::AlignCenter);
        grid->addWidget(caption, (i / columns) * 2 + 1, i % columns, Qt::AlignCenter);
    }
    auto *appIcon = new QLabel;
    appIcon->setFixedSize(64, 64);
    loadIcon(appIcon, QStringLiteral(":/icon.ico"), 0);
    // This places the application icon below the last caption row. With 33 names, (33 / 6) * 2 + 2
    // = 12, just under the last caption row, 11.
    const int row = (int(names.size()) / columns) * 2 + 2;
    grid->addWidget(appIcon, row, 0, Qt::AlignCenter);
    auto *caption = new QLabel(QStringLiteral("icon.ico"));
    caption->setObjectName(QStringLiteral("left_label"));
    grid->addWidget(caption, row + 1, 0, Qt::AlignCenter);
    return panel;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or the current folder when none is given. It is
    // created with any missing parents.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    const QString sheet = applicationStyleSheet();
    // Each save is run and folded in with &=, so one failure does not skip the pictures after it.
    bool ok = true;

    MidiNoteDialog dialog(QStringLiteral("->  CUSTOM MIDI(60;1;100;11;1)"), true);
    ok &= save(&dialog, out, QStringLiteral("midinotedialog.png"));
    MidiNoteDialog plainDialog(QStringLiteral("PLAY"));
    ok &= save(&plainDialog, out, QStringLiteral("midinotedialog_plain.png"));

    QMessageBox box(QMessageBox::Question, QStringLiteral("Transfer"),
                    QStringLiteral("Send the setlists to the Kestil?"),
                    QMessageBox::Yes | QMessageBox::No);
    msgBoxApplyStyle(&box, sheet);
    ok &= save(&box, out, QStringLiteral("messagebox.png"));

    // Values set away from their defaults so the configuration table shows real content. params is
    // declared before panel, so it outlives the panel that reads it.
    ConfigParams params;
    params.displayMode = 2;
    params.theme = 1;
    params.brightness = 50;
    params.mode = 3;
    params.midiIn = true;
    // QScopedPointer deletes the unparented root when main ends, and the child widgets go with it.
    QScopedPointer<QWidget> panel(buildWindowPanel(sheet, params));
    ok &= save(panel.data(), out, QStringLiteral("window.png"));

    QScopedPointer<QWidget> icons(buildIconSheet(sheet));
    ok &= save(icons.data(), out, QStringLiteral("icons.png"));

    ok &= saveTablesAndEditors(sheet, out);
    // The exit status is 1 if any picture, including the table pictures, failed to save.
    return ok ? 0 : 1;
}
