#include "platform/TextBoxes.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

namespace {

// Removes every U+0000; pos moves with the text before it.
void removeNul(QString &text, int &pos)
{
    if (!text.contains(QChar(0)))
        return;
    QString out;
    out.reserve(text.size());
    int newPos = pos;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isNull()) {
            if (i < pos)
                --newPos;
            continue;
        }
        out += text.at(i);
    }
    text = out;
    pos = newPos;
}

// The index of the character before index i (a surrogate pair is one).
int previousCharacter(const QString &text, int i)
{
    --i;
    if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
        --i;
    return i;
}

int characterCount(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// Keeps a line edit's text within its limit in characters and free of
// U+0000. The text just typed or pasted ends at the cursor: what does not fit
// is taken from its end, as a box that is full takes no more.
// A stored text may be longer than the limit (SetStoredText): the box then
// keeps it whole, and the user's edits may make it no longer than it was
// loaded. Any other change by the program ends that allowance.
class CharacterLimit : public QValidator
{
public:
    CharacterLimit(int limit, QValidator *inner, QLineEdit *box)
        : QValidator(box)
        , m_limit(limit)
        , m_inner(inner)
    {
        // textEdited comes before textChanged, and only for the user's edits.
        QObject::connect(box, &QLineEdit::textEdited, this, [this] { m_userEdit = true; });
        QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_userEdit)
                allowStored(text);
            m_userEdit = false;
        });
    }

    int limit() const { return m_limit; }

    // The text that the box is about to show was stored: it may keep all of
    // its characters.
    void allowStored(const QString &text)
    {
        const int count = characterCount(text);
        m_allowance = count > m_limit ? count : 0;
    }

    State validate(QString &input, int &pos) const override
    {
        removeNul(input, pos);
        pos = qBound(0, pos, int(input.size()));
        int excess = characterCount(input) - qMax(m_limit, m_allowance);
        if (excess > 0) {
            int start = pos;
            while (excess > 0 && start > 0) {
                start = previousCharacter(input, start);
                --excess;
            }
            input.remove(start, pos - start);
            pos = start;
            while (excess > 0 && !input.isEmpty()) {
                input.truncate(previousCharacter(input, int(input.size())));
                --excess;
            }
            pos = qMin(pos, int(input.size()));
        }
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }

    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    int m_limit;
    int m_allowance = 0;
    bool m_userEdit = false;
    QPointer<QValidator> m_inner;
};

// The box's character limit, set up on first use.
CharacterLimit *characterLimit(QLineEdit *box)
{
    const QValidator *current = box->validator();
    if (auto *existing = dynamic_cast<const CharacterLimit *>(current))
        return const_cast<CharacterLimit *>(existing);
    const int limit = box->maxLength();
    auto *validator = new CharacterLimit(limit, const_cast<QValidator *>(current), box);
    // Qt counts its maxLength in UTF-16 code units: room for the limit in
    // characters, each of which may take two.
    box->setMaxLength(limit >= 0x3fffffff ? limit : limit * 2);
    box->setValidator(validator);
    // Text set before this call follows the rules too.
    if (!box->text().isEmpty()) {
        QString text = box->text();
        int pos = int(text.size());
        validator->validate(text, pos);
        if (text != box->text())
            box->setText(text);
    }
    return validator;
}

// Removes U+0000 from what was just added to a document.
void watchDocument(QObject *owner, QTextDocument *document)
{
    if (document->property("tavelinNulFree").toBool())
        return;
    document->setProperty("tavelinNulFree", true);
    QObject::connect(document, &QTextDocument::contentsChange, owner,
                     [document](int position, int, int added) {
                         if (added <= 0)
                             return;
                         QTextCursor cursor(document);
                         for (int i = position + added - 1; i >= position; --i) {
                             if (document->characterAt(i).isNull() && i < document->characterCount() - 1) {
                                 cursor.setPosition(i);
                                 cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
                                 cursor.removeSelectedText();
                             }
                         }
                     });
}

bool belongsToOtherControl(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

} // namespace

void ApplyTextLimits(QWidget *window)
{
    if (!window)
        return;
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        if (!belongsToOtherControl(box))
            characterLimit(box);
    }
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        watchDocument(box, box->document());
    for (QTextEdit *box : window->findChildren<QTextEdit *>())
        watchDocument(box, box->document());
}

int TextLimit(const QLineEdit *box)
{
    if (const auto *limit = dynamic_cast<const CharacterLimit *>(box->validator()))
        return limit->limit();
    return box->maxLength();
}

void SetStoredText(QWidget *box, const QString &stored, ShownFrom shown)
{
    QString text = stored;
    text.remove(QChar(0));
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        CharacterLimit *limit = characterLimit(line);
        // As for the limit: room in UTF-16 code units for every character
        // the text may keep, each of which may take two, so that Qt never
        // cuts a character in half.
        const int room = 2 * characterCount(text);
        if (line->maxLength() < room)
            line->setMaxLength(room);
        limit->allowStored(text);
        line->setText(text);
        line->setCursorPosition(shown == ShownFrom::End ? int(text.size()) : 0);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        plain->setPlainText(text);
        plain->moveCursor(shown == ShownFrom::End ? QTextCursor::End : QTextCursor::Start);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        rich->setPlainText(text);
        rich->moveCursor(shown == ShownFrom::End ? QTextCursor::End : QTextCursor::Start);
    }
}
