/*
 * Turns a line edit into a password box through a proxy style that answers two style hints and
 * leaves every other hint to the base style.
 */
#include "platform/PasswordBox.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {
// Shows each character of a password as "$".
class DollarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '$';
        if (hint == QStyle::SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void SetPasswordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    auto *mask = new DollarMaskStyle;
    // Parented to the box, the style is deleted along with it, because setStyle does not take
    // ownership.
    mask->setParent(box);
    box->setStyle(mask);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
}
