#pragma once

// A password field: a QLineEditKx with an eye button that shows and hides
// the text. It never emits trailingIconClicked.

#include "widgets/QLineEditKx.h"

class QPasswordLineEditKx : public QLineEditKx
{
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY passwordVisibilityChanged)

public:
    explicit QPasswordLineEditKx(QWidget *parent = nullptr);
    ~QPasswordLineEditKx() override;

    bool passwordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);

signals:
    void passwordVisibilityChanged(bool visible);

private:
    void initPasswordMode();
    void updateEyeIcon();

    bool m_passwordVisible = false;
};
