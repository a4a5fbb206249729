/*
 * Joins a check box and a date box into one value that may be empty, and reports each change of
 * that value once through Change. The user's toggles and date edits, and setValue, all end in
 * emitIfChanged, which compares the value with m_last, the value last reported.
 */
#include "platform/NullableDatePicker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

NullableDatePicker::NullableDatePicker(QWidget *parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_edit(new QDateEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_check->setAccessibleName(QStringLiteral("Date given"));
    m_edit->setDisplayFormat(QStringLiteral("dd/MMM/yyyy"));
    m_edit->setCalendarPopup(true);
    // Any day the index window takes can be picked (QDateEdit stops at 1752).
    m_edit->setMinimumDate(QDate(100, 1, 1));
    // The box starts unticked and m_last invalid, so nothing is reported until the value really
    // differs.
    m_edit->setDate(QDate::currentDate());
    m_edit->setEnabled(false);
    setFocusProxy(m_check);

    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        m_edit->setEnabled(on);
        emitIfChanged();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] { emitIfChanged(); });
}

QDate NullableDatePicker::value() const
{
    return m_check->isChecked() ? m_edit->date() : QDate();
}

bool NullableDatePicker::hasDate() const { return m_check->isChecked(); }

void NullableDatePicker::setValue(const QDate &date)
{
    // Both parts change first, then one report.
    const bool blockedCheck = m_check->blockSignals(true);
    const bool blockedEdit = m_edit->blockSignals(true);
    if (date.isValid()) {
        m_edit->setDate(date);
        m_check->setChecked(true);
    } else {
        m_check->setChecked(false);
    }
    m_edit->setEnabled(m_check->isChecked());
    m_edit->blockSignals(blockedEdit);
    m_check->blockSignals(blockedCheck);
    emitIfChanged();
}

void NullableDatePicker::emitIfChanged()
{
    const QDate now = value();
    if (now == m_last)
        return;
    m_last = now;
    emit Change();
}
