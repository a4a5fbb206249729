#pragma once
#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date picker that may hold no date: a check box beside a "dd/MMM/yyyy"
// date box. Ticked, the picker holds the shown date; unticked, it holds none
// (the date box keeps its day, greyed, so that ticking starts from it).
class NullableDatePicker : public QWidget
{
    Q_OBJECT
public:
    explicit NullableDatePicker(QWidget *parent = nullptr);

    // The date held, or an invalid date when the box is unticked.
    QDate value() const;
    bool hasDate() const;
    // A valid date ticks the box and shows that day; an invalid one unticks
    // it and keeps the shown day.
    void setValue(const QDate &date);
    // Unticks the box (no date).
    void clear() { setValue(QDate()); }

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_edit; }

signals:
    // The value changed, by the user or by the code. Not sent when a change
    // leaves the value as it was, so handlers that set each other's value
    // come to rest.
    void Change();

private:
    void emitIfChanged();

    QCheckBox *m_check;
    QDateEdit *m_edit;
    QDate m_last; // the value last reported
};
