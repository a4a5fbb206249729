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

// The one kind of line end that a text uses: "\r\n", "\r" or "\n"; "\n"
// when it has none or several kinds.
QString lineEndOf(const QString &text)
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString end;
        if (text.at(i) == QLatin1Char('\r')) {
            const bool pair = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n');
            end = pair ? QStringLiteral("\r\n") : QStringLiteral("\r");
            i += pair ? 1 : 0;
        } else if (text.at(i) == QLatin1Char('\n')) {
            end = QStringLiteral("\n");
        } else {
            continue;
        }
        if (found.isEmpty())
            found = end;
        else if (found != end)
            return QStringLiteral("\n");
    }
    return found.isEmpty() ? QStringLiteral("\n") : found;
}

// A document's raw text with its line breaks (a new paragraph, or a line
// break within one) as the given line end.
QString withLineEnds(QString raw, const QString &lineEnd)
{
    raw.replace(QChar::ParagraphSeparator, lineEnd);
    raw.replace(QChar::LineSeparator, lineEnd);
    return raw;
}

// The stored text that a multi-line box's document was loaded with. The
// document turns every line end into a line break of its own, so the text it
// gives back no longer tells which ends the stored text had. Emptying the
// document forgets the stored text: what is typed then is a new text.
class StoredLines : public QObject
{
public:
    explicit StoredLines(QTextDocument *document)
        : QObject(document)
    {
        QObject::connect(document, &QTextDocument::contentsChanged, this, [this, document] {
            if (document->isEmpty())
                m_held = false;
        });
    }

    // The document holds the stored text now.
    void hold(const QString &stored, const QTextDocument *document)
    {
        m_stored = stored;
        m_loaded = document->toRawText();
        m_lineEnd = lineEndOf(stored);
        m_held = true;
    }

    // The document's text as it is to be stored (BoxText).
    QString text(const QTextDocument *document) const
    {
        const QString raw = document->toRawText();
        if (!m_held)
            return withLineEnds(raw, QStringLiteral("\n"));
        return raw == m_loaded ? m_stored : withLineEnds(raw, m_lineEnd);
    }

    static StoredLines *of(const QTextDocument *document)
    {
        for (QObject *child : document->children()) {
            if (auto *stored = dynamic_cast<StoredLines *>(child))
                return stored;
        }
        return nullptr;
    }

private:
    QString m_stored;
    QString m_loaded;
    QString m_lineEnd;
    bool m_held = false;
};

const QTextDocument *documentOf(const QWidget *box)
{
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(box))
        return plain->document();
    if (auto *rich = qobject_cast<const QTextEdit *>(box))
        return rich->document();
    return nullptr;
}

// Loads the stored text into a multi-line box and remembers it.
void setStoredLines(QWidget *box, QTextDocument *document, const QString &text)
{
    StoredLines *stored = StoredLines::of(document);
    if (!stored)
        stored = new StoredLines(document);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
    else
        qobject_cast<QTextEdit *>(box)->setPlainText(text);
    stored->hold(text, document);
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
        setStoredLines(plain, plain->document(), text);
        plain->moveCursor(shown == ShownFrom::End ? QTextCursor::End : QTextCursor::Start);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        setStoredLines(rich, rich->document(), text);
        rich->moveCursor(shown == ShownFrom::End ? QTextCursor::End : QTextCursor::Start);
    }
}

QString BoxText(const QWidget *box)
{
    if (auto *line = qobject_cast<const QLineEdit *>(box))
        return line->text();
    const QTextDocument *document = documentOf(box);
    if (!document)
        return QString();
    if (const StoredLines *stored = StoredLines::of(document))
        return stored->text(document);
    return withLineEnds(document->toRawText(), QStringLiteral("\n"));
}
