#pragma once

// The horizontal header of the result table in detail mode. The check, size
// and time columns have fixed widths; the name and path columns share the
// rest of the table's width in a remembered proportion, and a user resize of
// either keeps the pair filling the table. It paints flat labels with thin
// separators and its own sort arrow, and carries a tri-state check box over
// the check column (a click on it reaches the table's headerCheckClicked).
//
// Sizes are set up once a model with five columns is there (retried on 0 ms
// timers, at most 20 times), remembered when the table leaves detail mode
// and restored when it comes back.

#include <QHeaderView>

class QCheckBox;
class QTableViewKx;

class TableViewKxHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int MaxSetupRetries = 20;
    static constexpr int MinNameWidth = 100;
    static constexpr int MinPathWidth = 120;

    explicit TableViewKxHeaderView(QTableViewKx *table);

    QCheckBox *checkBox() const { return m_checkBox; }
    double nameShare() const { return m_nameShare; }
    bool sizesRemembered() const { return m_sizesRemembered; }
    int rememberedSize(int section) const;
    int retryCount() const { return m_retryCount; }
    bool isProgrammaticResize() const { return m_programmaticResize; }

    void setupSections();
    void restoreDetailLayout();
    void snapshotSectionSizes();
    void applyDefaultSectionSizes();
    void applyNamePathSplit();
    void resizeNameOrPath(int section, int newSize);
    int fixedSectionsWidth() const;
    void placeCheckBox();
    // The table is being destroyed: nothing here asks it anything any more
    // (its header sections still move while it tears down).
    void releaseTable() { m_table = nullptr; }
    // Resizes a section without the change counting as the user's choice.
    void resizeSectionQuietly(int section, int size);
    // Lays the header out again (QHeaderView::updateGeometries) for the table.
    void refreshGeometries() { updateGeometries(); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool isReady() const;
    bool retryLater(void (TableViewKxHeaderView::*step)());
    // Ready: the retries start again and the resize modes are set; else the
    // step is tried again later.
    bool startLayoutStep(void (TableViewKxHeaderView::*step)());
    void applyResizeModes();
    void onSectionResized(int logicalIndex, int oldSize, int newSize);
    // The width the name and path sections share.
    int freeWidth() const;
    // Both sizes, set by the header itself and remembered.
    void setNameAndPathSizes(int name, int path);

    QTableViewKx *m_table;
    QCheckBox *m_checkBox = nullptr;
    bool m_programmaticResize = false;
    int m_retryCount = 0;
    bool m_sizesRemembered = false;
    double m_nameShare = 0.42;
    int m_rememberedSizes[5] = {36, 150, 0, 96, 150};
};
