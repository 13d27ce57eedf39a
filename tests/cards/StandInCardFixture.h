#pragma once

// A partition card as its collaborators see it, without the card: a card
// base window (TestCard) over a partition file of a kind, holding a real
// item view with real rows, the name filter, a teardown flag and the rule
// of which items belong. Each collaborator is tested over one of these.

#include "cards/QCardContext.h"
#include "tests/cards/DesktopCardFixture.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>

class StandInCard : public QCardContext
{
public:
    StandInCard(const QString &iniPath, QWidget *host)
        : window(std::make_unique<TestCard>(iniPath, host))
    {
        layout = new QVBoxLayout(window->centralContent());
        view = new DesktopFileView(window->centralContent(), window->skinId());
        view->setItemStyle(true);
        layout->addWidget(view);
    }
    ~StandInCard() override
    {
        // Out of the model before they go: it points at them.
        view->fileModel()->syncRows({}, QString(), nullptr);
        qDeleteAll(rowList);
    }

    DesktopFileRow *add(const QFileData &item, int specialId = DesktopFileRow::Ordinary)
    {
        auto *row = new DesktopFileRow(view, item, specialId);
        rowList.append(row);
        view->setRows(rowList, filter);
        return row;
    }
    // On the screen, laid out, with every row shown.
    void show()
    {
        window->setGeometry(40, 40, 316, 436);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view->setRows(rowList, QString());
        QCoreApplication::processEvents();
    }
    // The centre of a row in global coordinates.
    QPoint centreOf(const DesktopFileRow *row) const
    {
        const QRect r = view->visualRect(view->fileModel()->indexOf(row));
        return view->viewport()->mapToGlobal(r.center());
    }
    // The rows' file names (special rows by their order-file keys).
    QStringList names() const
    {
        QStringList out;
        for (const DesktopFileRow *row : rowList)
            out << (row->isOrdinary() ? QFileInfo(row->fileData().path).fileName()
                                      : QStringLiteral("[%1]").arg(row->specialId()));
        return out;
    }

    int cardType() const override { return window->deskSettings().filterType(); }
    bool isTornDown() const override { return tornDown; }
    const QList<DesktopFileRow *> &rows() const override { return rowList; }
    DesktopFileView *listView() const override { return view; }
    QString filterText() const override { return filter; }
    bool belongsToCard(const QFileData &item) const override { return !belongs || belongs(item); }
    DesktopFileRow *rowForPath(const QString &path) const override
    {
        for (DesktopFileRow *row : rowList) {
            if (row->isOrdinary() && row->fileData().path == path)
                return row;
        }
        return nullptr;
    }

    std::unique_ptr<TestCard> window;
    QVBoxLayout *layout = nullptr;
    DesktopFileView *view = nullptr;
    QList<DesktopFileRow *> rowList;
    QString filter;
    bool tornDown = false;
    std::function<bool(const QFileData &)> belongs;
};

class StandInCardTest : public DesktopCardTest
{
protected:
    // A stand-in of a kind with its partition file and item-order file
    // (custom kinds with `organizeDir` as their folder).
    std::unique_ptr<StandInCard> standIn(int type, const QString &organizeDir = QString())
    {
        const QString base = QSettingManager::desktopCacheDir() + QStringLiteral("stand_in_%1").arg(++m_made);
        {
            QDeskSettingManger s(base + QStringLiteral(".ini"));
            s.setFilterType(type);
            s.setPos(QPoint(40, 40));
            s.setSize(QSize(300, 420));
            s.setJsonPath(base + QStringLiteral(".json"));
            QCustomsData rules;
            rules.organizeDir = organizeDir;
            s.setCustoms(rules);
        }
        return std::make_unique<StandInCard>(base + QStringLiteral(".ini"), host.get());
    }

    int m_made = 0;
};
