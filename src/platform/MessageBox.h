#pragma once
#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through here. The program shows a real
// QMessageBox titled "Tavelin"; tests install a handler that records and answers.
namespace Msg {

enum class Icon { Information, Exclamation, Critical, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

Answer show(const QString &text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok);

using Handler = std::function<Answer(const QString &text, Icon icon, Buttons buttons)>;
// Replaces the real box; an empty handler restores it.
void setHandler(Handler handler);

inline void exclamation(const QString &text) { show(text, Icon::Exclamation); }
inline void critical(const QString &text) { show(text, Icon::Critical); }
inline void information(const QString &text) { show(text, Icon::Information); }
inline bool askYesNo(const QString &text) { return show(text, Icon::Information, Buttons::YesNo) == Answer::Yes; }

} // namespace Msg
