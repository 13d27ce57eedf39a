/*
 * Shows one day's to-dos in a fixed-width popup around a one-column table without a visible
 * header. setTodos hands the records to the model, which keeps their ids, and the delegate paints
 * the rows and flips the done state in the source's records. The delegate's signal is passed
 * straight on as the popup's own. Mouse moves over the table pass through eventFilter, which gives
 * each row its hover state.
 */
#include "todo/QPopupTodoPreview.h"

#include "todo/QTodoPreviewDelegate.h"
#include "todo/QTodoPreviewModel.h"
#include "todo/data/QTodoManager.h"
#include "widgets/table/QBaseHeaderView.h"
#include "widgets/table/QBaseTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

QPopupTodoPreview::QPopupTodoPreview(const QString &title, QWidget *parent, ITodoSource *source)
    : QDialogPopupBase(parent)
    , m_source(source ? source : QTodoManager::instance())
{
    // The popup starts at its full height; setTodos then only has to shrink it.
    setFixedSize(292, kMaxHeight);

    m_title = new QLabel(title, this);
    m_title->setStyleSheet(QStringLiteral("color:#2C3039;font-size:13px;font-weight:600;"));
    m_title->setFixedHeight(16);

    m_view = new QBaseTableView(this);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setStyleSheet(QStringLiteral("background:transparent;"));
    m_view->setShowGrid(false);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->rowHeight = kRowHeight;
    m_view->rubberBandDisabled = true;
    m_view->paintRowBackgrounds = false;
    m_view->showBottomLine = false;
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    auto *header = new QBaseHeaderView(m_view);
    header->setCheckBoxEnabled(false);
    header->setCheckBoxColumn(false);
    m_view->setHeaderView(header);
    header->setFixedHeight(0);
    header->hide();
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);

    // Model and delegate get no parent, so the shared pointers alone own them and Qt's child
    // deletion does not free them a second time.
    m_model.reset(new QTodoPreviewModel(m_source));
    m_delegate.reset(new QTodoPreviewDelegate(m_model.data()));
    m_view->setModel(m_model.data());
    m_view->setItemDelegate(m_delegate.data());
    connect(m_delegate.data(), &QTodoPreviewDelegate::sigDoneToggled, this,
            &QPopupTodoPreview::sigTodoDoneChanged);
    // Moves over the rows reach the delegate too (hover of the check box, tips).
    m_view->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Top margin, title, gap and bottom margin take 16 + 16 + 6 + 12 = 50 pixels. Change them
    // together with kChromeHeight (52), or fitted popups cut off a row.
    layout->setContentsMargins(16, 16, 5, 12);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_view, 1);
}

QPopupTodoPreview::~QPopupTodoPreview()
{
    // The view goes with the widget tree; it must not outlive its model. Its
    // viewport's last events are no longer this popup's to filter.
    m_view->viewport()->removeEventFilter(this);
    // Members are destroyed after this body, and child widgets later still, so without this delete
    // the table would outlive both model and delegate.
    delete m_view;
    m_view = nullptr;
}

void QPopupTodoPreview::setTodos(const QList<QTodoData *> &todos)
{
    for (QTodoData *todo : todos)
        m_model->addTodo(todo);
    // Three rows give 3 * 28 + 52 = 136 pixels. Nine would need 304, more than 300, so the height
    // stays and the table scrolls.
    const int fitted = m_model->rowCount() * kRowHeight + kChromeHeight;
    if (fitted < height())
        setFixedHeight(fitted);
}

bool QPopupTodoPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->pos());
        // Each move visits all rows, since the row the pointer came from is not recorded. Below
        // the last row, indexAt gives an invalid index and no row matches.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex rowIndex = m_model->index(row, 0);
            QStyleOptionViewItem option;
            option.rect = m_view->visualRect(rowIndex);
            if (rowIndex == index) {
                m_delegate->editorEvent(event, m_model.data(), option, rowIndex);
            } else {
                // The pointer left this row: its check box is no longer hovered.
                QMouseEvent outside(QEvent::MouseMove, QPointF(-1, -1), Qt::NoButton, Qt::NoButton,
                                    Qt::NoModifier);
                m_delegate->editorEvent(&outside, m_model.data(), option, rowIndex);
            }
        }
        // The delegate only changes flags in the items; this repaint makes them visible.
        m_view->viewport()->update();
    }
    return QDialogPopupBase::eventFilter(watched, event);
}

void QPopupTodoPreview::hideEvent(QHideEvent *event)
{
    if (!m_saved) {
        m_saved = true;
        m_source->saveChanges();
    }
    QDialogPopupBase::hideEvent(event);
}
