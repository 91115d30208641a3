#pragma once

#include <QDir>
#include <QString>

class QWidget;

// Shows the widget, lets it paint and writes it to out/name; says which on standard output.
bool save(QWidget *widget, const QDir &out, const QString &name);

// The pad table and the setlist table, plain, hovered and with each editor open; the setlist
// dialog in both forms; the toggle switch in both states; the keyboard setlist table.
bool saveTablesAndEditors(const QString &sheet, const QDir &out);
