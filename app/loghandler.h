#pragma once

#include <QString>
#include <QtGlobal>

// The one message handler of the program: every message of every thread goes to one log file
// per run, flushed line by line.
void customMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// Full path of the log file once it is open, empty before.
QString logFilePath();
