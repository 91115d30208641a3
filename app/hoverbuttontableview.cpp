#include "hoverbuttontableview.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// Rows are looked up at this x so that a mouse right of the last column still hovers its row.
constexpr int HOVER_PROBE_X = 10;
// Horizontal offsets of the row buttons from the right edge of the last column.
constexpr int ADD_BUTTON_LEFT = 13;
constexpr int ADD_BUTTON_RIGHT = 42;
constexpr int REMOVE_BUTTON_LEFT = 46;
constexpr int REMOVE_BUTTON_RIGHT = 75;
const QRect ADD_TRACK_BUTTON_GEOMETRY(220, 135, 150, 40);
} // namespace

HoverButtonTableView::HoverButtonTableView(QWidget *parent)
    : QTableView(parent), addRowButton(new QPushButton(QStringLiteral("+"), this)),
      addTrackButton(new QPushButton(QStringLiteral("Add track to setlist"), this)),
      removeRowButton(new QPushButton(QStringLiteral("-"), this)), hoveredRow(-1)
{
    // The style sheet gives these small buttons looks of their own.
    addRowButton->setObjectName(QStringLiteral("addRowButton"));
    addTrackButton->setObjectName(QStringLiteral("addTrackButton"));
    removeRowButton->setObjectName(QStringLiteral("removeRowButton"));
    addRowButton->hide();
    addTrackButton->hide();
    removeRowButton->hide();
    setMouseTracking(true);

    connect(addRowButton, &QPushButton::clicked, this, &HoverButtonTableView::onButtonAddClicked);
    connect(addTrackButton, &QPushButton::clicked, this, &HoverButtonTableView::onButtonAddClicked);
    connect(removeRowButton, &QPushButton::clicked, this,
            &HoverButtonTableView::onButtonRemoveClicked);
}

void HoverButtonTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint probe(HOVER_PROBE_X, qRound(event->position().y()));
    const QModelIndex index = indexAt(probe);

    if (!model() || model()->rowCount() == 0 || !index.isValid()) {
        hoveredRow = -1;
        hideRowButtons();
    } else {
        hoveredRow = index.row();
        const QRect cell = visualRect(index);
        const int lastColumn = model()->columnCount(index.parent()) - 1;
        const int right = visualRect(index.siblingAtColumn(lastColumn)).right();
        const int top = cell.top();
        const int bottom = cell.bottom();
        // Computed in viewport coordinates but placed in the view's: starting one row lower
        // makes up for the header above the viewport, so the buttons line up with the row.
        addRowButton->setGeometry(QRect(QPoint(right + ADD_BUTTON_LEFT, bottom),
                                        QPoint(right + ADD_BUTTON_RIGHT, 2 * bottom - top)));
        removeRowButton->setGeometry(QRect(QPoint(right + REMOVE_BUTTON_LEFT, bottom),
                                           QPoint(right + REMOVE_BUTTON_RIGHT, 2 * bottom - top)));
        addRowButton->show();
        removeRowButton->show();
    }
    QTableView::mouseMoveEvent(event);
}

void HoverButtonTableView::leaveEvent(QEvent *event)
{
    updateAddTrackButtonVisibility();
    hideRowButtons();
    hoveredRow = -1;
    QTableView::leaveEvent(event);
}

// The window disables the view after giving it the device-side model; the empty-setlist button
// must follow the enabled state, not only model changes.
void HoverButtonTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateAddTrackButtonVisibility();
}

void HoverButtonTableView::setModel(QAbstractItemModel *newModel)
{
    QTableView::setModel(newModel);
    if (newModel) {
        // The window hands the same models over again at every view switch.
        connect(newModel, &QAbstractItemModel::rowsInserted, this,
                &HoverButtonTableView::updateAddTrackButtonVisibility, Qt::UniqueConnection);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                &HoverButtonTableView::updateAddTrackButtonVisibility, Qt::UniqueConnection);
        connect(newModel, &QAbstractItemModel::modelReset, this,
                &HoverButtonTableView::updateAddTrackButtonVisibility, Qt::UniqueConnection);
    }
    updateAddTrackButtonVisibility();
}

void HoverButtonTableView::updateAddTrackButtonVisibility()
{
    if (!isEnabled() || !model() || model()->rowCount() > 0 || model()->columnCount() == 0) {
        addTrackButton->hide();
        return;
    }
    addTrackButton->setGeometry(ADD_TRACK_BUTTON_GEOMETRY);
    addTrackButton->show();
}

void HoverButtonTableView::onButtonAddClicked()
{
    if (modelIsBlank())
        return;
    // With no rows left the hovered row is stale (a removal does not reset it), and the only
    // insertion that makes sense is the first track.
    const bool hasRows = model()->rowCount() > 0;
    emit rowToAdd(hasRows && hoveredRow >= 0 ? hoveredRow : -1);
    updateAddTrackButtonVisibility();
}

void HoverButtonTableView::onButtonRemoveClicked()
{
    if (modelIsBlank())
        return;
    if (hoveredRow >= 0) {
        // The last row vanishes under the buttons, so they must not linger beside nothing.
        if (hoveredRow + 1 >= model()->rowCount())
            hideRowButtons();
        emit rowToRemove(hoveredRow);
    }
    updateAddTrackButtonVisibility();
}

void HoverButtonTableView::hideRowButtons()
{
    addRowButton->hide();
    removeRowButton->hide();
}

bool HoverButtonTableView::modelIsBlank() const
{
    return !model() || (model()->rowCount() == 0 && model()->columnCount() == 0);
}
