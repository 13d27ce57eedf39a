#pragma once

// The new-partition dialog: the user picks a folder (the organise
// directory), names the partition and sets optional filter rules; a live
// preview counts what the partition would show. In edit mode it loads the
// name and rules of an existing custom partition.
//
// The desktop host runs it (exec) and, when exec returns 1, takes
// partitionName() and customs(); the host, not the dialog, writes the
// partition files. Only the create button gives 1: "取消" leaves 0, the
// title bar's close button 7, and every other close (the window system,
// the program closing the window) a value other than 1.
//
// The preview runs 200 ms after the last change, on a QTaskScanPartitionPreview
// thread of its own; a newer scan cancels the one in flight, and a result
// whose request id is not the latest generation is dropped. The dialog never
// waits for a scan; a scan outliving the dialog deletes itself.
//
// GUI thread only.

#include "core/CardTypes.h"
#include "core/CustomsFilter.h"
#include "widgets/frameless/QDialogEx.h"

#include <QMap>
#include <QPointer>
#include <QTimer>

class QButtonGroup;
class QCheckBoxKx;
class QComboBoxKx;
class QLabel;
class QLineEditKx;
class QPushButton;
class QPushButtonKx;
class QRotateCtrlLw;
class QRoundWidget;
class QScrollArea;
class QTaskScanPartitionPreview;

class QDialogNewCard : public QDialogEx
{
    Q_OBJECT

public:
    enum Mode { ModeCreate = 0, ModeEdit = 1 };
    // Left in `result` by the title bar's close button.
    enum { ResultTitleClose = 7 };
    static constexpr int PreviewDelayMs = 200;

    QDialogNewCard();
    ~QDialogNewCard() override;

    // 1 only when the create button ended the dialog; a run that ends
    // without it (the program quitting, a close from outside) answers
    // ResultClosed where the base would answer 1.
    int exec() override;

    // 1 edit (loads the partition file `cardFile` when given), else create.
    void setMode(int mode, const QString &cardFile);
    int mode() const { return m_mode; }
    QString cardFile() const { return m_cardFile; }
    void setOrganizeDir(const QString &dir);
    QString organizeDir() const { return m_organizeDir; }
    void setKeepOnTop(bool on) { m_keepOnTop = on; }
    bool keepOnTop() const { return m_keepOnTop; }

    // The rules to store.
    QCustomsData customs() const;
    // The rules the preview counts with (the folder as chosen, not normalised).
    CustomsFilter previewFilter() const;
    QString partitionName() const;
    quint64 previewGeneration() const { return m_previewGeneration; }
    QTaskScanPartitionPreview *previewTask() const { return m_previewTask; }

    // The first top-level new-partition dialog of the application, or null.
    static QDialogNewCard *findOpenDialog();
    // Shows, raises and activates the dialog, above the other windows when
    // keepOnTop is set.
    void bringToFront();

public slots:
    void slotBrowseDir();
    void slotTypeChipClicked(int id);
    void slotFilterChanged();
    void slotCancel();
    void slotCreate();
    void slotPreviewTimeout();
    void slotScanFinished(qulonglong reqId, int fileCount, int folderCount, bool truncated);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFolderSection(QWidget *parent);
    QWidget *buildNameSection(QWidget *parent);
    QWidget *buildFilterSection(QWidget *parent);
    QWidget *buildPreviewPanels(QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    void loadPartition(const QCustomsData &customs, const QString &title);
    void refreshDirLabel();
    void updateTypeSummary();
    void restartPreview();
    void stopPreviewScan();
    void setPreviewText(const QString &text);
    int checkedType() const;
    int selectedRecentDays() const;
    QStringList ownExtensions() const;

    int m_mode = ModeCreate;
    QString m_cardFile;
    QString m_organizeDir;
    bool m_nameEdited = false;
    bool m_keepOnTop = false;
    bool m_accepted = false;
    // A stored period that no entry of the list offers, kept while the user
    // leaves the list alone (0: none).
    int m_keptRecentDays = 0;
    quint64 m_previewGeneration = 0;

    QScrollArea *m_scrollArea = nullptr;
    QLabel *m_dirLabel = nullptr;
    QLabel *m_dirHintLabel = nullptr;
    QPushButtonKx *m_browseButton = nullptr;
    QLineEditKx *m_nameEdit = nullptr;
    QButtonGroup *m_typeGroup = nullptr;
    QMap<int, QPushButton *> m_typeChips;
    QRoundWidget *m_customPanel = nullptr;
    QLineEditKx *m_extEdit = nullptr;
    QLabel *m_typeSummaryLabel = nullptr;
    QLineEditKx *m_keywordEdit = nullptr;
    QCheckBoxKx *m_hideTempCheck = nullptr;
    QCheckBoxKx *m_recentOnlyCheck = nullptr;
    QComboBoxKx *m_periodCombo = nullptr;
    QRoundWidget *m_previewPanel = nullptr;
    QRotateCtrlLw *m_previewSpinner = nullptr;
    QLabel *m_previewLabel = nullptr;
    QRoundWidget *m_emptyWarning = nullptr;
    QLabel *m_footerHint = nullptr;
    QPushButtonKx *m_cancelButton = nullptr;
    QPushButtonKx *m_createButton = nullptr;
    QTimer m_previewTimer;
    QTaskScanPartitionPreview *m_previewTask = nullptr;
};
