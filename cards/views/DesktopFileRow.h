#pragma once

// One item of a card's item view: the item, how it is shown (special item,
// extension, drop marks) and the state of its icon.
//
// The card creates and deletes its rows and keeps them in display order; the
// row's QObject parent is the view, and the model only points at the rows it
// shows. A load of the row's icon reports to a watcher that is a child of the
// row, so a load whose row was deleted meanwhile is dropped.
//
// Icon states: none -> loading -> cached (or failed: retried 400, 800 and
// 1600 ms later, four attempts in all), and back to none whenever the item
// or the screen's pixel ratio changes. A finished load of an older wanted
// icon (another generation) is ignored. GUI thread only.

#include "core/QFileData.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

class DesktopFileView;

class DesktopFileRow : public QObject
{
    Q_OBJECT

public:
    enum SpecialId { Ordinary = 0, Computer = 1, RecycleBin = 2, ControlPanel = 3 };

    DesktopFileRow(DesktopFileView *view, const QFileData &item, int specialId = Ordinary);
    ~DesktopFileRow() override;

    DesktopFileView *view() const { return m_view; }
    const QFileData &fileData() const { return m_fileData; }
    int specialId() const { return m_specialId; }
    bool isOrdinary() const { return m_specialId == Ordinary; }
    // The item's key in the view's icon cache (1 for a view's first row).
    qint64 serial() const { return m_serial; }

    // The item's baseName, with its suffix when the extension is shown.
    QString displayText() const;
    bool showExtension() const { return m_showExtension; }
    void setShowExtension(bool show);

    bool dropHover() const { return m_dropHover; }
    int dropEdge() const { return m_dropEdge; }
    // Store and repaint when changed. Edges: 0 none, 1 left, 2 right, 3 top,
    // 4 bottom.
    void setDropHover(bool hover);
    void setDropEdge(int edge);

    // An empty filter matches; otherwise the display text contains it
    // (ignoring case), or, for a text with Chinese characters, its pinyin
    // does. The last answer is kept for the same filter and text.
    bool matchesFilter(const QString &filter);
    // An application (QFileData::isProgram).
    bool isProgram() const { return m_fileData.isProgram; }

    bool isInModel() const;
    bool isRowSelected() const;
    void deselect();
    // The row's rectangle in content coordinates (the visual rectangle moved
    // by the viewport's scroll position).
    QRect contentRect() const;
    // (row, column) of the row's grid cell.
    QPoint gridCell() const;

    // A new record for the row: its icon is wanted anew; repaints.
    void setFileData(const QFileData &item);
    // The icon to paint now: the item's own icon when it has one at the
    // view's ratio (always for a special row), the cached one, or null while
    // a load is requested or running.
    QPixmap icon();

    // The view is going: the row no longer uses it.
    void detachFromView() { m_view = nullptr; }

    // Icon state, for the view and the tests.
    bool isIconLoading() const { return m_iconLoading; }
    int iconFailures() const { return m_iconFailures; }
    int iconGeneration() const { return m_iconGeneration; }

private:
    void resetIconState();
    void startIconLoad(double ratio);
    void iconLoadFinished(int generation, double ratio, const QImage &image);
    void repaint();

    DesktopFileView *m_view;
    QFileData m_fileData;
    int m_specialId = Ordinary;
    bool m_showExtension = false;
    bool m_dropHover = false;
    int m_dropEdge = 0;
    QString m_matchedFilter;
    QString m_matchedText;
    bool m_filterMatch = true;
    bool m_iconLoading = false;
    int m_iconFailures = 0;
    double m_iconScale = 0.0;
    QDeadlineTimer m_iconRetryAt{0, Qt::CoarseTimer};
    int m_iconGeneration = 0;
    qint64 m_serial = 0;
};
