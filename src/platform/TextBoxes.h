#pragma once

class QLineEdit;
class QString;
class QWidget;

// The rules for text typed, pasted or set into the text boxes of a window.
// Each window calls ApplyTextLimits once, when its controls are built:
// - a QLineEdit's length limit (its maxLength as designed) counts characters:
//   a character outside the Basic Multilingual Plane counts as one, and a
//   text cut at the limit never keeps half of one;
// - U+0000 is removed from the text of every QLineEdit, QPlainTextEdit and
//   QTextEdit, since the databases cannot store it alike.
// The line edits inside combo boxes and spin boxes (dates) are left alone.
// Calling it again for the same window changes nothing.
void ApplyTextLimits(QWidget *window);

// The length limit, in characters, of a box that ApplyTextLimits handled;
// otherwise its maxLength.
int TextLimit(const QLineEdit *box);

// Where a stored text is seen first: its beginning, or its end (a file's
// path, whose end names the file).
enum class ShownFrom { Beginning, End };

// Fills a text box (QLineEdit, QPlainTextEdit, QTextEdit) with a text read
// from the database or the settings: every text a window loads goes through
// here. The text is shown whole, even when it is longer than the box's limit;
// only U+0000 is removed. While a line edit holds such a text, the user's
// edits may make it no longer than it was loaded: typing at its end takes
// nothing, deleting works, and nothing loaded is taken away. The box shows
// the text from its beginning, or from its end. A multi-line box remembers
// the text as stored, for BoxText.
void SetStoredText(QWidget *box, const QString &text, ShownFrom shown = ShownFrom::Beginning);

// The text of a box (QLineEdit, QPlainTextEdit, QTextEdit) as it is to be
// stored. A line edit gives its text. A multi-line box gives its line breaks
// as line ends, every other character unchanged (a non-breaking space too):
// - while it shows the text that SetStoredText gave it, that text as stored,
//   its line ends ("\r\n", a lone "\r", "\n") as they were;
// - once edited, every line break, typed or loaded, as the line end that the
//   stored text used throughout; "\n" when it used none or several kinds, or
//   when the box holds no stored text (the user emptied it, or it was
//   cleared).
QString BoxText(const QWidget *box);
