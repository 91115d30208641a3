#pragma once

#include "kestildata.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// Type and name of a setlist; for an existing setlist also Delete and Duplicate.
// exec() gives 1 OK, 0 Cancel or closed, 10 Delete, 11 Duplicate.
class SetlistDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int RESULT_DELETE = 10;
    static constexpr int RESULT_DUPLICATE = 11;

    SetlistDialog(const setlist &list, bool withDeleteAndDuplicate, QWidget *parent = nullptr);

    QComboBox *typeCombo = nullptr;
    QLineEdit *nameEdit = nullptr;
    QString styleSheet;

private:
    void init(bool withDeleteAndDuplicate);
};
