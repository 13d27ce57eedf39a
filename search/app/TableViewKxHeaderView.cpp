/*
 * Lays out the first five sections of a table header and paints them. setupSections and
 * restoreDetailLayout both go through startLayoutStep, which either prepares the header or queues
 * the same step again; they then set widths and let applyNamePathSplit divide what the fixed
 * sections leave between sections 1 and 2. Resizes made under a ProgrammaticResize guard only move
 * the check box, while the user's resizes also reach m_rememberedSizes and, for the pair,
 * m_nameShare. Later layouts start from those two members, so code that changes the pair's widths
 * has to keep them in step.
 */
#include "search/app/TableViewKxHeaderView.h"

#include <QCheckBox>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "search/app/QTableViewKx.h"
#include "search/app/ResultViewStyle.h"

namespace {

// Sets the flag for the life of the guard, so that the header's own resizes
// are not taken for the user's.
class ProgrammaticResize
{
public:
    explicit ProgrammaticResize(bool &flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    // The earlier value is put back rather than false, so a guard ending inside another one leaves
    // the outer guard in force.
    ~ProgrammaticResize() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TableViewKxHeaderView::TableViewKxHeaderView(QTableViewKx *table)
    : QHeaderView(Qt::Horizontal, table)
    , m_table(table)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // A stretched last section would take up the width that the split hands to sections 1 and 2.
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The user cannot reorder sections, which lets paintSection look for a right-hand neighbour by
    // logical index.
    setSectionsMovable(false);
    setFixedHeight(resultstyle::HeaderHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    pal.setColor(QPalette::WindowText, resultstyle::secondaryText());
    pal.setColor(QPalette::ButtonText, resultstyle::secondaryText());
    setPalette(pal);

    m_checkBox = new QCheckBox(this);
    m_checkBox->setTristate(true);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->hide();

    connect(this, &QHeaderView::sectionResized, this, &TableViewKxHeaderView::onSectionResized);
    // The box is an ordinary child widget that does not move with its section, so each change of
    // sizes or geometry has to place it again.
    connect(this, &QHeaderView::geometriesChanged, this, &TableViewKxHeaderView::placeCheckBox);
}

int TableViewKxHeaderView::rememberedSize(int section) const
{
    return section >= 0 && section < 5 ? m_rememberedSizes[section] : 0;
}

bool TableViewKxHeaderView::isReady() const
{
    return m_table && m_table->model() && count() > 4;
}

// The zero timer runs the step once control is back in the event loop, and having this object as
// its context drops a pending step if the header is destroyed first. Both layout steps share one
// count, which startLayoutStep clears on success.
bool TableViewKxHeaderView::retryLater(void (TableViewKxHeaderView::*step)())
{
    // The model may get its columns a moment later; after 20 tries the
    // layout stays as Qt left it.
    if (m_retryCount >= MaxSetupRetries)
        return false;
    ++m_retryCount;
    QTimer::singleShot(0, this, step);
    return true;
}

// Fixed stops the user's drags but not resizeSection calls, so the layout code can still size
// sections 0, 3 and 4.
void TableViewKxHeaderView::applyResizeModes()
{
    setMinimumSectionSize(28);
    setSectionResizeMode(0, QHeaderView::Fixed);
    setSectionResizeMode(1, QHeaderView::Interactive);
    setSectionResizeMode(2, QHeaderView::Interactive);
    setSectionResizeMode(3, QHeaderView::Fixed);
    setSectionResizeMode(4, QHeaderView::Fixed);
}

void TableViewKxHeaderView::resizeSectionQuietly(int section, int size)
{
    ProgrammaticResize guard(m_programmaticResize);
    resizeSection(section, size);
}

bool TableViewKxHeaderView::startLayoutStep(void (TableViewKxHeaderView::*step)())
{
    if (!isReady()) {
        retryLater(step);
        return false;
    }
    m_retryCount = 0;
    applyResizeModes();
    return true;
}

// Starts from the default widths even when sizes were remembered; restoreDetailLayout is the step
// that keeps them.
void TableViewKxHeaderView::setupSections()
{
    if (!startLayoutStep(&TableViewKxHeaderView::setupSections))
        return;
    applyDefaultSectionSizes();
    snapshotSectionSizes();
    placeCheckBox();
    applyNamePathSplit();
    updateGeometries();
}

void TableViewKxHeaderView::restoreDetailLayout()
{
    if (!startLayoutStep(&TableViewKxHeaderView::restoreDetailLayout))
        return;
    if (m_sizesRemembered) {
        {
            ProgrammaticResize guard(m_programmaticResize);
            for (int section = 0; section < 5; ++section) {
                // Section 2 starts with a remembered size of 0, meaning no width is known yet, and
                // is passed over until one is.
                if (!isSectionHidden(section) && m_rememberedSizes[section] > 0)
                    resizeSection(section, m_rememberedSizes[section]);
            }
        }
        if (!isSectionHidden(2)) {
            const int sum = sectionSize(1) + sectionSize(2);
            // The share is taken from the restored pair before the split fits it to the present
            // width: 200 and 300 give 0.4, and with 600 free the split then makes them 240 and
            // 360.
            if (sum > 0)
                m_nameShare = double(sectionSize(1)) / sum;
        }
        applyNamePathSplit();
    } else {
        applyDefaultSectionSizes();
        snapshotSectionSizes();
    }
    placeCheckBox();
    applyNamePathSplit();
    updateGeometries();
}

void TableViewKxHeaderView::applyDefaultSectionSizes()
{
    {
        ProgrammaticResize guard(m_programmaticResize);
        resizeSection(0, 36);
        resizeSection(1, 150);
        resizeSection(3, 96);
        resizeSection(4, 150);
    }
    // Section 2 gets no default width of its own; the split gives it what section 1 leaves, so the
    // share must be set first.
    m_nameShare = 0.42;
    applyNamePathSplit();
}

void TableViewKxHeaderView::snapshotSectionSizes()
{
    if (!m_table || !m_table->model() || count() <= 4)
        return;
    for (int section = 0; section < 5; ++section) {
        // A hidden section reports size 0, so its last visible width is kept for when it is shown
        // again.
        if (!isSectionHidden(section))
            m_rememberedSizes[section] = sectionSize(section);
    }
    if (!isSectionHidden(2)) {
        const int sum = sectionSize(1) + sectionSize(2);
        if (sum > 0)
            m_nameShare = double(sectionSize(1)) / sum;
    }
    m_sizesRemembered = true;
}

int TableViewKxHeaderView::fixedSectionsWidth() const
{
    return sectionSize(4) + sectionSize(3) + (isSectionHidden(0) ? 0 : sectionSize(0));
}

// The result is negative when the fixed sections are wider than the viewport; callers compare it
// with the two minimum widths before using it.
int TableViewKxHeaderView::freeWidth() const
{
    return m_table->viewport()->width() - fixedSectionsWidth();
}

void TableViewKxHeaderView::applyNamePathSplit()
{
    if (!m_table || count() < 5 || isSectionHidden(2) || m_table->viewport()->width() < 0)
        return;
    const int minName = std::max(MinNameWidth, minimumSectionSize());
    const int minPath = std::max(MinPathWidth, minimumSectionSize());
    const int free = freeWidth();
    // With the default minimums, less than 220 px cannot hold both sections, and their widths stay
    // as they are.
    if (free < minName + minPath)
        return;
    // Adding 0.5 before the floor rounds to the nearest pixel: 500 free at 0.42 gives 210 and
    // leaves 290. With 230 free the share of 97 is raised to the minimum of 100, leaving 130.
    // m_nameShare itself is not changed by this clamping.
    const int share = int(std::floor(free * m_nameShare + 0.5));
    const int name = std::max(minName, std::min(free - minPath, share));
    if (sectionSize(1) == name && sectionSize(2) == free - name)
        return;
    setNameAndPathSizes(name, free - name);
}

void TableViewKxHeaderView::setNameAndPathSizes(int name, int path)
{
    {
        ProgrammaticResize guard(m_programmaticResize);
        resizeSection(1, name);
        resizeSection(2, path);
    }
    // The guard made onSectionResized return early, so the new widths have to be recorded here.
    m_sizesRemembered = true;
    m_rememberedSizes[1] = name;
    m_rememberedSizes[2] = path;
}

void TableViewKxHeaderView::onSectionResized(int logicalIndex, int, int newSize)
{
    // This comes before the guard test because the box must follow the header's own resizes too.
    // Hiding a section reports size 0, which the test below keeps out of the remembered widths.
    placeCheckBox();
    if (m_programmaticResize || newSize < 1 || logicalIndex < 0 || logicalIndex > 4)
        return;
    if (logicalIndex == 1 || logicalIndex == 2) {
        resizeNameOrPath(logicalIndex, newSize);
        return;
    }
    m_rememberedSizes[logicalIndex] = newSize;
    m_sizesRemembered = true;
}

void TableViewKxHeaderView::resizeNameOrPath(int section, int newSize)
{
    // With section 2 hidden there is no partner to balance against, so the dragged width is taken
    // as it is and the share is left alone.
    if (isSectionHidden(2)) {
        m_rememberedSizes[section] = newSize;
        m_sizesRemembered = true;
        return;
    }
    const int minName = std::max(MinNameWidth, minimumSectionSize());
    const int minPath = std::max(MinPathWidth, minimumSectionSize());
    const int free = freeWidth();
    if (free < minName + minPath)
        return;
    int name = 0;
    int path = 0;
    // The dragged section is limited so that the other keeps its minimum. With 500 free, dragging
    // section 1 to 450 gives 380 and 120, and the share becomes 0.76; dragging section 2 to 450
    // gives it 400 and leaves 100.
    if (section == 1) {
        name = std::max(minName, std::min(free - minPath, newSize));
        path = free - name;
    } else {
        path = std::max(minPath, std::min(free - minName, newSize));
        name = free - path;
    }
    setNameAndPathSizes(name, path);
    m_nameShare = double(name) / (name + path);
}

void TableViewKxHeaderView::placeCheckBox()
{
    if (!m_checkBox || count() == 0)
        return;
    if (!m_table || !m_table->checkColumnVisible() || isSectionHidden(0)) {
        m_checkBox->hide();
        return;
    }
    const int x0 = sectionViewportPosition(0);
    const int size = sectionSize(0);
    if (size <= 0)
        return;
    // In a 36 px section the 16 px box starts 10 px in; a section narrower than the box gets it at
    // its left edge.
    m_checkBox->setGeometry(x0 + std::max(0, (size - 16) / 2), std::max(0, (height() - 16) / 2), 16, 16);
    m_checkBox->show();
    m_checkBox->raise();
}

void TableViewKxHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!painter || rect.isEmpty())
        return;
    painter->save();
    painter->fillRect(rect, Qt::white);
    // The separator is drawn only if a visible section follows, so the last visible one has no
    // line at its right edge.
    bool followed = false;
    for (int next = logicalIndex + 1; next < count() && !followed; ++next)
        followed = !isSectionHidden(next);
    if (followed && rect.top() + 6 < rect.bottom() - 8) {
        painter->setPen(resultstyle::headerSeparator());
        painter->drawLine(rect.right(), rect.top() + 6, rect.right(), rect.bottom() - 8);
    }
    if (logicalIndex == 0) {
        painter->restore();
        return;
    }
    const QString label =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    const QFont font = resultstyle::font(this->font(), 12, resultstyle::WeightBold);
    painter->setFont(font);
    painter->setPen(resultstyle::secondaryText());
    const QRect text = rect.adjusted(16, 6, -16, -8);
    const bool rightAligned = logicalIndex == 3 || logicalIndex == 4;
    const int align = (rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine;
    const bool arrow =
        logicalIndex >= 1 && logicalIndex <= 4 && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    if (!arrow) {
        painter->drawText(text, align, label);
        painter->restore();
        return;
    }
    const QFontMetrics metrics(font);
    // The 16 px held back are the 12 px arrow box and its 4 px gap. A right-aligned label is cut
    // at its start, the side where the arrow stands.
    const QString shown =
        metrics.elidedText(label, rightAligned ? Qt::ElideLeft : Qt::ElideRight, text.width() - 16);
    const int advance = metrics.horizontalAdvance(shown);
    // The arrow sits 4 px before a right-aligned label and 4 px after a left-aligned one.
    QRect box(rightAligned ? text.right() - advance - 15 : text.left() + advance + 4, text.top(), 12,
              text.height());
    // In a narrow section the arrow box is clipped to 2 px inside the section's sides, and no
    // arrow is drawn if nothing is left of it.
    box &= rect.adjusted(2, 0, -2, 0);
    painter->drawText(text, align, shown);
    if (!box.isEmpty()) {
        QFont bold = painter->font();
        bold.setBold(true);
        bold.setPixelSize(12);
        painter->setFont(bold);
        painter->setPen(resultstyle::accent());
        painter->drawText(box, Qt::AlignCenter,
                          sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("\u25B2")
                                                                     : QStringLiteral("\u25BC"));
    }
    painter->restore();
}

void TableViewKxHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeCheckBox();
    applyNamePathSplit();
    updateGeometries();
}

void TableViewKxHeaderView::showEvent(QShowEvent *event)
{
    QHeaderView::showEvent(event);
    // If the model is not ready yet, this call is what starts the retries.
    if (m_table && m_table->viewMode() == QTableViewKx::ViewDetail)
        restoreDetailLayout();
    placeCheckBox();
}
