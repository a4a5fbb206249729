// User names in their stored form, the rights levels and password hashes.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/Passwords.h"
#include "data/Rights.h"

#include <QtTest>

// Each slot runs as a Qt Test case, and a slot ending in _data fills the table of rows that its
// partner of the same name reads with QFETCH.
class TestRights : public QObject
{
    Q_OBJECT
private slots:
    void scrambleIsSelfInverse_data();
    void scrambleIsSelfInverse();
    void levels_data();
    void levels();
    void noRowOrBadRowGivesNoLevel();
    void passwordHashes();
};

void TestRights::scrambleIsSelfInverse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrambled");
    // The rows expect each letter moved 13 places and each digit d turned into 9 - d, as "Admin"
    // to "Nqzva" and "0129" to "9870", with every other character kept, so a second scramble gives
    // back the text.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letters") << "Admin" << "Nqzva";
    QTest::newRow("digits") << "0129" << "9870";
    QTest::newRow("others stay") << "O'Brien %_\\ é" << "B'Oevra %_\\ é";
}

void TestRights::scrambleIsSelfInverse()
{
    QFETCH(QString, text);
    QFETCH(QString, scrambled);
    QCOMPARE(ScrambleText(text), scrambled);
    QCOMPARE(ScrambleText(scrambled), text);
    // One character is exchanged for one, so the length stays the same, even with the accented
    // letter.
    QCOMPARE(ScrambleText(text).size(), text.size());
}

void TestRights::levels_data()
{
    QTest::addColumn<QVariant>("userId");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("save");
    QTest::addColumn<int>("modify");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("level");
    // Any nonzero View gives "User" whatever the other flags hold, Save outranks Modify, and -1
    // counts as no flag.
    QTest::newRow("view wins") << QVariant(3) << 1 << 0 << 1 << true << "User";
    QTest::newRow("save over modify") << QVariant(3) << 0 << 1 << 1 << true << "Save";
    QTest::newRow("modify") << QVariant(3) << 0 << 0 << 1 << true << "Modify";
    QTest::newRow("none") << QVariant(3) << 0 << 0 << 0 << true << "";
    QTest::newRow("-1 is no flag") << QVariant(3) << -1 << -1 << 1 << true << "Modify";
    // The id must fit a signed 16-bit number: 32767 reads, while 32768 and a non-number fail.
    QTest::newRow("largest id") << QVariant(32767) << 0 << 0 << 1 << true << "Modify";
    QTest::newRow("id beyond 16 bits") << QVariant(32768) << 0 << 0 << 1 << false << "";
    QTest::newRow("id not a number") << QVariant("x") << 0 << 0 << 1 << false << "";
}

void TestRights::levels()
{
    QFETCH(QVariant, userId);
    QFETCH(int, view);
    QFETCH(int, save);
    QFETCH(int, modify);
    QFETCH(bool, read);
    QFETCH(QString, level);
    Fixture f;
    // A known id set before the call shows whether a failed read leaves the global user id as it
    // was.
    gUserID = 7;
    QVERIFY(OpenConnection());
    // The query builds its one row from the bound values, so no table is needed, and the id is
    // cast to text before it is read.
    const auto answer = GetUserRights(
        "SELECT CAST(? AS VARCHAR(10)) AS UserID, ? AS \"View\", ? AS \"Save\", ? AS Modify",
        {userId.toString(), view, save, modify});
    CloseConnection();
    QCOMPARE(answer.has_value(), read);
    if (read) {
        QCOMPARE(*answer, level);
        QCOMPARE(int(gUserID), userId.toInt());
        QVERIFY(f.messages.isEmpty());
    } else {
        QCOMPARE(int(gUserID), 7); // unchanged
        const auto m = f.takeMessages();
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].icon, Msg::Icon::Exclamation);
    }
}

void TestRights::noRowOrBadRowGivesNoLevel()
{
    Fixture f;
    f.addUser(2, "ann", "pw", 0, 1, 0);
    QVERIFY(OpenConnection());
    // When no row matches, the call returns no level and shows no message; a missing column and a
    // failing query each show one message.
    QVERIFY(!GetUserRights("SELECT UserID, \"View\", \"Save\", Modify FROM Logins WHERE UserID = ?", {9}));
    QVERIFY(f.messages.isEmpty()); // no row: no message
    QVERIFY(!GetUserRights("SELECT UserID, \"View\" FROM Logins WHERE UserID = ?", {2})); // a column missing
    QVERIFY(!GetUserRights("SELECT nothing FROM Nowhere", {}));
    QCOMPARE(f.takeMessages().size(), 2);
    const auto level = GetUserRights("SELECT UserID, \"View\", \"Save\", Modify FROM Logins WHERE UserID = ?", {2});
    // User 2's stored flags give "Save", and reading them also sets the global user id to 2.
    QCOMPARE(level.value_or("none"), QString("Save"));
    QCOMPARE(int(gUserID), 2);
    CloseConnection();
}

void TestRights::passwordHashes()
{
    QString a, b;
    QVERIFY(Passwords::hash("s3cret'\"%", &a));
    QVERIFY(Passwords::hash("s3cret'\"%", &b));
    // Two hashes of the same password differ because each is salted.
    QVERIFY(a != b); // salted
    QVERIFY(a.startsWith("$argon2id$"));
    QVERIFY(a.size() <= 128);
    // Verification is case-sensitive, and an empty password or an empty hash does not verify.
    QVERIFY(Passwords::verify("s3cret'\"%", a));
    QVERIFY(!Passwords::verify("S3cret'\"%", a));
    QVERIFY(!Passwords::verify("", a));
    QVERIFY(!Passwords::verify("s3cret'\"%", ""));
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
