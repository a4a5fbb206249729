#pragma once

class QLineEdit;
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
