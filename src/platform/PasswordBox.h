#pragma once

class QLineEdit;

// Makes the box a password box: every character shown as "$" (at once, never
// the last one typed in the clear), and no input method.
void SetPasswordBox(QLineEdit *box);
