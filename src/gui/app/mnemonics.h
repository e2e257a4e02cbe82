#pragma once
// Underlined letters for menus whose captions come from the language table: Alt+letter opens a
// menu, a letter picks an item, in every language.

#include <QSet>
#include <QString>

class QMenu;
class QMenuBar;

namespace kav {

// The caption with "&" before the first letter not in `used` (word starts first), that letter
// added to `used`. A caption that has a mnemonic already keeps it (its letter is added).
QString WithMnemonic(const QString& caption, QSet<QChar>& used);

// The caption as plain text: without the "&" of its mnemonic, "&&" as "&".
QString WithoutMnemonic(const QString& caption);

// Gives each menu of the bar and each item of those menus (and their sub-menus) a letter that is
// unique among its siblings where the caption allows.
void AssignMnemonics(QMenuBar* bar);
void AssignMnemonics(QMenu* menu);

}  // namespace kav
