#pragma once
#include <QList>
#include <QString>
#include <QVariant>

class ClickComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Routines the list editors share.

// A label that shows a classification level's caption, and the FieldCaptions
// column it comes from.
struct CaptionLabel
{
    QLabel *label;
    const char *column;
};

// Reads the first row of FieldCaptions on gConnection: each label receives
// its column's trimmed text followed by " :", the window title the trimmed
// text of titleColumn. Without a row the design captions stay. Answers false
// with *error when the row cannot be read.
bool ApplyFieldCaptions(QWidget *window, const QList<CaptionLabel> &labels, const char *titleColumn,
                        QString *error);

// How the unique index of a name column is built: on the folded name, or,
// for a name without a length limit, on PostgreSQL on the digest of it.
enum class NameIndex { Folded, DigestOnPostgres };

// Whether a row of table other than the loaded one (when editMode) holds
// storedName in nameColumn, ignoring letter case. The names of the table and
// its columns are constant text of the caller; the values are bound. Answers
// false with *error when the look-up fails.
bool NameTaken(const char *table, const char *keyColumn, const char *nameColumn, const QString &storedName,
               bool editMode, int recordId, bool *taken, QString *error, NameIndex index = NameIndex::Folded);

// Selects the entry whose item data is id through FindComboIndex (so the
// box's Click handling runs for its first entry and again for the one
// found), or no entry when none matches or the box is empty.
void SelectComboById(ClickComboBox *box, const QVariant &id);

// A text box's stored form, never a null string (an empty box is stored as
// an empty text, not as NULL).
QString StoredText(const QLineEdit *box);
