// Text boxes count their limits in characters, never keep half of a
// character, and drop U+0000; what a window saves is stored and read back whole.
#include "common/Fixture.h"

#include "data/Rights.h"
#include "lists/frmDocType.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
const QChar Nul(0);
} // namespace

class TestTextBoxes : public QObject
{
    Q_OBJECT
private slots:
    void lineEdit_data();
    void lineEdit();
    void pasteAndSetText();
    void multiLineBoxesDropNul();
    void windowStoresWholeCharacters();
};

void TestTextBoxes::lineEdit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("start");  // text before typing, cursor at its end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const QString a4 = QString(4, 'a');
    QTest::newRow("emoji fills the last place") << 5 << a4 << Emoji << a4 + Emoji;
    QTest::newRow("no half emoji past the limit") << 5 << a4 + "b" << Emoji << a4 + "b";
    QTest::newRow("emoji count one each") << 3 << "" << Emoji + Emoji + Emoji << Emoji + Emoji + Emoji;
    QTest::newRow("nul removed") << 5 << "ab" << QString("c") + Nul + "d" << "abcd";
    QTest::newRow("nul does not take a place") << 3 << "ab" << QString(Nul) + "c" << "abc";
}

void TestTextBoxes::lineEdit()
{
    QFETCH(int, limit);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QWidget window;
    auto *box = new QLineEdit(&window);
    box->setMaxLength(limit);
    ApplyTextLimits(&window);
    ApplyTextLimits(&window); // a second call changes nothing
    QCOMPARE(TextLimit(box), limit);
    box->setText(start);
    box->setCursorPosition(int(start.size()));
    // Typed one character at a time, as the keyboard delivers them.
    for (int i = 0; i < typed.size(); ++i) {
        const bool pair = typed.at(i).isHighSurrogate() && i + 1 < typed.size();
        box->insert(typed.mid(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
    QCOMPARE(box->text(), expected);
}

void TestTextBoxes::pasteAndSetText()
{
    QWidget window;
    auto *box = new QLineEdit(&window);
    box->setMaxLength(5);
    ApplyTextLimits(&window);
    // A paste in the middle of a full box takes nothing and keeps the text.
    box->setText("abcde");
    box->setCursorPosition(2);
    QApplication::clipboard()->setText("XY");
    box->paste();
    QCOMPARE(box->text(), QString("abcde"));
    // A long paste takes what fits, whole characters only.
    box->clear();
    QApplication::clipboard()->setText(QString("ab") + Nul + "c" + Emoji + Emoji + "d");
    box->paste();
    QCOMPARE(box->text(), QString("abc") + Emoji + Emoji);
    // Text set by the program follows the same rules.
    box->setText(QString("abcd") + Emoji + "e");
    QCOMPARE(box->text(), QString("abcd") + Emoji);
}

void TestTextBoxes::multiLineBoxesDropNul()
{
    QWidget window;
    auto *plain = new QPlainTextEdit(&window);
    auto *rich = new QTextEdit(&window);
    ApplyTextLimits(&window);
    const QString text = QString("one") + Nul + "\ntwo" + Nul + Emoji;
    plain->setPlainText(text);
    rich->setPlainText(text);
    plain->moveCursor(QTextCursor::End);
    plain->insertPlainText(QString(Nul) + "!");
    QCOMPARE(plain->toPlainText(), QString("one\ntwo") + Emoji + "!");
    QCOMPARE(rich->toPlainText(), QString("one\ntwo") + Emoji);
}

// Both databases get the name as the box shows it: a character outside the
// BMP whole at the limit, no U+0000.
void TestTextBoxes::windowStoresWholeCharacters()
{
    Fixture f;
    Fixture::setUser(1, "Modify");
    frmDocType w;
    auto *name = control<QLineEdit>(&w, "txtDocType");
    const QString a24(24, 'a');
    name->setText(a24);
    name->setCursorPosition(24);
    name->insert(Emoji + "b"); // the 25th character fits, the 26th does not
    name->setCursorPosition(3);
    name->insert(QString(Nul)); // a pasted NUL goes
    press(&w, 2);
    QCOMPARE(f.takeTexts(), QStringList{"Saved Successfully."});
    const QString stored = f.scalar("SELECT DocType FROM DocumentType").toString();
    QCOMPARE(stored, a24 + Emoji);
    QCOMPARE(stored.toUcs4().size(), 25);
}

QTEST_MAIN(TestTextBoxes)
#include "tst_textBoxes.moc"
