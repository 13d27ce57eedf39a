#pragma once

// Partition cards on a plain host window, fed with desktop listings through
// the process's QDesktopManager as the monitor would feed them, over real
// files in a scratch desktop folder. The cards are wired the way the desktop
// host wires them (every card's new and claimed files to the uncategorised
// card, its collected files back).

#include "cards/CardItemOrder.h"
#include "cards/QDialogDesktopCard.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "desktop/monitor/QDesktopManager.h"
#include "tests/cards/CardsTestFixture.h"
#include "tests/cards/TestCard.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

class DesktopCardTest : public CardsTest
{
protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        m_desktop = m_dir.scratchPath() + QStringLiteral("/Desktop");
        ASSERT_TRUE(QDir().mkpath(m_desktop));
        host = std::make_unique<PlainHost>();
        host->setGeometry(QGuiApplication::primaryScreen()->geometry());
        host->show();
        QDesktopManager::instance()->resetListingForTests();
    }
    void TearDown() override
    {
        qDeleteAll(m_cards);
        m_cards.clear();
        host.reset();
        CardsTest::TearDown();
    }

    // A file (or, for a name ending in "/", a folder) on the desktop.
    QString make(const QString &name, const QByteArray &content = "x", bool executable = false)
    {
        const QString path = m_desktop + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            return path.chopped(1);
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

    // The desktop folder as the monitor lists it, handed to every card.
    void publish() { publish(listFolderItems(m_desktop)); }
    void publish(const QList<QFileData> &listing) { QDesktopManager::instance()->slotDesktopChanged(listing); }

    static QFileData itemFor(const QString &path)
    {
        QFileData item;
        fileDataForEntry(QFileInfo(path), &item);
        return item;
    }

    QString partitionOf(int type)
    {
        switch (type) {
        case CardFilterApps: return QStringLiteral("desktop_app");
        case CardFilterFolders: return QStringLiteral("desktop_folder");
        case CardFilterFiles: return QStringLiteral("desktop_file");
        case CardFilterUncollected: return QStringLiteral("desktop_uncollect");
        case CardFilterCustom: return QStringLiteral("desktop_custom_1");
        default: return QStringLiteral("desktop_docs");
        }
    }

    // A shown custom card over `folder` at `pos`.
    QDialogDesktopCard *makeCustomCard(const QString &folder, const QPoint &pos = QPoint(400, 20))
    {
        const QString ini = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_1.ini");
        {
            QDeskSettingManger s(ini);
            s.setFilterType(CardFilterCustom);
            s.setPos(pos);
            s.setSize(QSize(256, 400));
            QCustomsData rules;
            rules.organizeDir = folder;
            s.setCustoms(rules);
        }
        auto *card = new QDialogDesktopCard(ini, host.get());
        m_cards.append(card);
        card->show();
        return card;
    }
    // A card of a kind with its partition file (and its item-order file).
    QDialogDesktopCard *makeCard(int type, const QPoint &pos = QPoint(20, 20))
    {
        const QString base = QSettingManager::desktopCacheDir() + partitionOf(type);
        {
            QDeskSettingManger s(base + QStringLiteral(".ini"));
            s.setFilterType(type);
            s.setPos(pos);
            s.setSize(QSize(256, 400));
            s.setJsonPath(base + QStringLiteral(".json"));
        }
        auto *card = new QDialogDesktopCard(base + QStringLiteral(".ini"), host.get());
        m_cards.append(card);
        wire();
        if (type != CardFilterUncollected)
            card->show();
        else
            card->hide();
        return card;
    }

    void wire()
    {
        QDialogDesktopCard *u = nullptr;
        for (QDialogDesktopCard *c : qAsConst(m_cards)) {
            if (c->cardType() == CardFilterUncollected)
                u = c;
        }
        if (!u)
            return;
        for (QDialogDesktopCard *c : qAsConst(m_cards)) {
            if (c == u)
                continue;
            QObject::connect(c, &QDialogDesktopCard::sigNewFile, u, &QDialogDesktopCard::slotNewFile,
                             Qt::UniqueConnection);
            QObject::connect(u, &QDialogDesktopCard::sigCollectFile, c, &QDialogDesktopCard::slotCollectFile,
                             Qt::UniqueConnection);
            QObject::connect(c, &QDialogDesktopCard::sigFilesClaimed, u,
                             &QDialogDesktopCard::slotRemoveClaimedFiles, Qt::UniqueConnection);
        }
    }

    // The rows' display texts (special rows by their order-file keys).
    static QStringList names(const QDialogDesktopCard *card)
    {
        QStringList out;
        for (const DesktopFileRow *row : card->rows()) {
            switch (row->specialId()) {
            case DesktopFileRow::Computer: out << QStringLiteral("[computer]"); break;
            case DesktopFileRow::RecycleBin: out << QStringLiteral("[recycle]"); break;
            case DesktopFileRow::ControlPanel: out << QStringLiteral("[control]"); break;
            default: out << (row->fileData().isSpecial ? QStringLiteral("[shell]") : row->fileData().baseName);
            }
        }
        return out;
    }

    // The rows without the special ones and the desktop's special items.
    static QStringList fileNamesOf(const QDialogDesktopCard *card)
    {
        QStringList out;
        for (const QString &n : names(card)) {
            if (!n.startsWith(QLatin1Char('[')))
                out << n;
        }
        return out;
    }

    // Waits until the card's deferred relayout has run and its list places a
    // tile for each of the card's rows (what a test reads geometry from).
    static bool waitForTiles(QDialogDesktopCard *card)
    {
        return QTest::qWaitFor(
            [card] {
                DesktopFileView *view = card->listView();
                const int count = view->fileModel()->rowCount();
                if (card->isLayoutPending() || count == 0 || count != card->rows().size())
                    return false;
                for (int row = 0; row < count; ++row) {
                    if (!view->visualRect(view->fileModel()->index(row)).isValid())
                        return false;
                }
                return true;
            },
            20000);
    }

    // The rows the card's list shows, once its deferred relayout has run.
    static QStringList shown(const QDialogDesktopCard *card)
    {
        EXPECT_TRUE(QTest::qWaitFor([card] { return !card->isLayoutPending(); }, 20000));
        QCoreApplication::processEvents();
        QStringList out;
        for (DesktopFileRow *row : card->listView()->fileModel()->rows())
            out << row->displayText();
        return out;
    }

    // The row of a menu with that text, or null.
    static FacileMenuItem *menuEntry(FacileMenu *menu, const QString &text)
    {
        for (FacileMenuItem *item : menu->items()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }

    QString m_desktop;
    std::unique_ptr<PlainHost> host;
    QList<QDialogDesktopCard *> m_cards;
};
