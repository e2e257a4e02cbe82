/*
 * Builds two fixed colour palettes and applies one of them to the whole application by name. The
 * name is trimmed and lowercased first, so " Dark " also selects the dark one. An unknown or empty
 * name returns before the style or the palette is touched.
 */
#include "gui/app/palettes.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace kav {

// Light text (230) on dark grounds: 35 in entry fields, 53 for windows and buttons. The bevel
// roles keep their usual order from light to dark around the window's 53: Light 80, Midlight 66,
// Mid 44, Dark 25, Shadow 10.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(128, 128, 128);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // The calls above name no colour group and so set the disabled colours too. This loop has to
    // come after them, or they would overwrite the grey.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QPalette HighContrastPalette() {
    QPalette p;
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::AlternateBase, QColor(32, 32, 32));
    p.setColor(QPalette::ToolTipBase, Qt::black);
    p.setColor(QPalette::ToolTipText, Qt::yellow);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::yellow);
    p.setColor(QPalette::BrightText, Qt::cyan);
    // All bevel roles are white, since an edge in a darker shade would vanish against the black
    // window and button colours.
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, Qt::white);
    p.setColor(QPalette::Mid, Qt::white);
    p.setColor(QPalette::Dark, Qt::white);
    p.setColor(QPalette::Shadow, Qt::white);
    p.setColor(QPalette::Highlight, Qt::cyan);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, Qt::cyan);
    return p;
}

bool ApplyNamedPalette(const QString& name) {
    const QString n = name.trimmed().toLower();
    QPalette palette;
    if (n == u"dark") palette = DarkPalette();
    else if (n == u"high-contrast" || n == u"highcontrast") palette = HighContrastPalette();
    else return false;
    // The Fusion style draws with the palette throughout; some native styles do not.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    // Comes after the style, because changing the style can bring back default colours. It is also
    // reached when Fusion could not be created.
    QApplication::setPalette(palette);
    return true;
}

}  // namespace kav
