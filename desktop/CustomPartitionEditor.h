#pragma once

// The host's custom partitions (a folder of the user's shown by rules):
// made through the new-partition dialog QDialogNewCard, edited there and
// deleted after asking. It works on the host's PartitionCardSet, given at
// construction, and asks its questions over `dialogParent`. GUI thread only.

#include <QObject>
#include <QPoint>
#include <QSize>

class PartitionCardSet;
class QDialogDesktopCard;
class QDialogSkinBase;
class QWidget;
struct QCustomsData;

class CustomPartitionEditor : public QObject
{
    Q_OBJECT

public:
    CustomPartitionEditor(PartitionCardSet &cards, QWidget *dialogParent, QObject *parent = nullptr);

    // Runs the new-partition dialog (or brings the open one forward) and, on
    // confirmation, writes desktop_custom_<ms>.ini and names its
    // desktop_custom_<ms>.json, lists it and shows its card: beside `anchor`
    // with its size, or 256 x 300 at a free place without one. `folder`
    // (may be empty) fills the dialog in. Returns when the dialog is closed.
    void create(QDialogSkinBase *anchor, const QString &folder);
    // Runs the dialog on a custom card's partition and applies the result.
    void edit(QDialogSkinBase *card);
    // After asking: the card goes and its two files in the partition folder
    // are deleted; nothing else is touched (the organise folder, or a file
    // elsewhere that the partition file names).
    void remove(QDialogSkinBase *card);
    // Writes the partition file of a new custom partition and shows its card;
    // null when the file could not be written.
    QDialogDesktopCard *createFiles(const QCustomsData &rules, const QString &title, const QSize &size,
                                    const QPoint &pos);
    // Writes new rules and title into the partition at `iniPath` and makes
    // its card follow them; false when no custom card has that file.
    bool applyEdit(const QString &iniPath, const QCustomsData &rules, const QString &title);
    // Whether a custom card other than `ignore` shows the (normalised) folder.
    bool hasOtherCardForDir(const QString &normalizedDir, QDialogSkinBase *ignore) const;

private:
    PartitionCardSet &m_cards;
    QWidget *m_dialogParent;
};
