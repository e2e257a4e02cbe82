#include "gui/app/mnemonics.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace kav {
namespace {

// The letter after a single "&" ("&&" is a literal ampersand); a null QChar when there is none.
QChar ExistingMnemonic(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toCaseFolded();
    }
    return {};
}

// Every menu below `actions`, each once, in menu order.
void CollectMenus(const QList<QAction*>& actions, QList<QMenu*>& menus) {
    for (QAction* a : actions)
        if (QMenu* sub = a->menu(); sub && !menus.contains(sub)) {
            menus << sub;
            CollectMenus(sub->actions(), menus);
        }
}

// One pass over a bar's or a menu's items and the menus below them. An item shown in several
// menus (the same action) gets a letter free in all of them.
void AssignAll(const QList<QAction*>& top) {
    QList<QList<QAction*>> groups{top};
    QList<QMenu*> menus;
    CollectMenus(top, menus);
    for (QMenu* m : menus) groups << m->actions();
    std::vector<QSet<QChar>> used(std::size_t(groups.size()));
    QHash<QAction*, std::vector<std::size_t>> groupsOf;
    for (std::size_t g = 0; g < used.size(); ++g)
        for (QAction* a : groups[qsizetype(g)]) {
            groupsOf[a].push_back(g);
            const QChar c = ExistingMnemonic(a->text());
            if (!c.isNull()) used[g].insert(c);
        }
    for (const QList<QAction*>& group : groups)
        for (QAction* a : group) {
            if (a->isSeparator() || a->text().isEmpty() || !ExistingMnemonic(a->text()).isNull()) continue;
            QSet<QChar> taken;
            for (std::size_t g : groupsOf[a]) taken.unite(used[g]);
            const QSet<QChar> before = taken;
            a->setText(WithMnemonic(a->text(), taken));
            for (const QChar c : taken - before)
                for (std::size_t g : groupsOf[a]) used[g].insert(c);
        }
}

}  // namespace

QString WithMnemonic(const QString& caption, QSet<QChar>& used) {
    const QChar existing = ExistingMnemonic(caption);
    if (!existing.isNull()) {
        used.insert(existing);
        return caption;
    }
    QString text = caption;  // a Qt caption: a literal "&" is "&&" already
    qsizetype best = -1;
    // First the first letters of words, then any letter, then any digit.
    for (int pass = 0; pass < 3 && best < 0; ++pass) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
            const bool fits = pass == 0 ? c.isLetter() && wordStart : pass == 1 ? c.isLetter() : c.isDigit();
            if (fits && !used.contains(c.toCaseFolded())) {
                best = i;
                break;
            }
        }
    }
    if (best < 0) return text;
    used.insert(text[best].toCaseFolded());
    text.insert(best, u'&');
    return text;
}

QString WithoutMnemonic(const QString& caption) {
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        plain += caption[i];
    }
    return plain;
}

void AssignMnemonics(QMenuBar* bar) {
    if (bar) AssignAll(bar->actions());
}

void AssignMnemonics(QMenu* menu) {
    if (menu) AssignAll(menu->actions());
}

}  // namespace kav
