/*
 * Lays a line edit and its clear button side by side; each text change first goes to the button's
 * visibility check and is then passed on as textChanged.
 */
#include "QSearchEditLw.h"

#include "widgets/legacy/LineEditUserText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

QSearchEditLw::QSearchEditLw(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_clear);
    m_clear->setText(QStringLiteral("×"));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    connect(m_edit, &QLineEdit::textChanged, this, &QSearchEditLw::slotTextChanged);
    connect(m_edit, &QLineEdit::textChanged, this, &QSearchEditLw::textChanged);
    connect(m_clear, &QToolButton::clicked, this, &QSearchEditLw::slotClearClicked);
}

void QSearchEditLw::slotTextChanged(QString)
{
    // While the field is disabled, the button keeps its last visibility.
    if (!isEnabled())
        return;
    m_clear->setVisible(!lineEditUserText(m_edit).isEmpty());
    update();
}

void QSearchEditLw::slotClearClicked()
{
    if (!lineEditUserText(m_edit).isEmpty()) {
        // Set before clear(), which emits textChanged at once, so a listener that reads mode()
        // there already sees 2.
        m_mode = 2;
        m_edit->clear();
        m_edit->setFocus();
    } else {
        m_edit->clearFocus();
    }
}
