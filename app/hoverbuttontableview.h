#pragma once

#include <QTableView>

class QPushButton;

// The setlist table: a "+" and a "-" button follow the row under the mouse, and an
// "Add track to setlist" button stands in for the rows while the shown setlist is empty.
class HoverButtonTableView : public QTableView
{
    Q_OBJECT
public:
    explicit HoverButtonTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

signals:
    void rowToAdd(int row);
    void rowToRemove(int row);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onButtonAddClicked();
    void onButtonRemoveClicked();
    void updateAddTrackButtonVisibility();

private:
    void hideRowButtons();
    bool modelIsBlank() const;

    QPushButton *addRowButton;
    QPushButton *addTrackButton;
    QPushButton *removeRowButton;
    int hoveredRow;
};
