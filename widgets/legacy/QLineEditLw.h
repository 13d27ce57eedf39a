#pragma once

#include <QLineEdit>

class QPushButtonLw;

// The older single-line edit: copy/cut through the clipboard and an
// optional eye button that shows or masks a password. The application sheet
// keeps `QLineEditLw[showEye="true"]` with room for the button.
class QLineEditLw : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool showEye READ showEye WRITE setShowEye)
public:
    explicit QLineEditLw(QWidget *parent = nullptr);

    bool showEye() const { return m_showEye; }
    void setShowEye(bool on);
    QPushButtonLw *eyeButton() const { return m_eye; }

public slots:
    void slotCopyText();
    void slotCutText();
    void slotBtnEyeClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButtonLw *m_eye;
    bool m_showEye = false;
};
