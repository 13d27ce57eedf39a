#pragma once

// The small "微信公众号" window of the feedback dialog: the QR picture of the
// maker's official account and how to use it. Run on the stack with exec().

#include "widgets/frameless/QDialogEx.h"

class QDialogWeChat : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogWeChat(QWidget *parent);
};
