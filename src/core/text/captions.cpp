/*
 * Looks up a short text in the current language, with the English text itself as the key. A
 * constant table holds one row per text in four languages; Caption scans it for the row whose
 * English cell equals its argument, then picks the column for the value CurrentLanguage gives.
 * That value is the only state the lookup depends on. It starts as English, so the language has to
 * be set before a text is fetched, and a text already returned does not change with a later
 * switch. A key without a row comes back as it is. CaptionKeys lists the keys in table order.
 */
#include "core/text/captions.h"

#include "core/text/messages.h"

#include <QStringList>

#include <cstring>

namespace kav {
namespace {

// One text in four wordings. The columns stand in the order English, German, French, Spanish,
// while the Language values run German 0, English 1, French 2, Spanish 3, so a language value must
// not be used as a column index; Caption maps it by a switch. Rows are filled by position: two
// swapped cells still compile and show the wrong language.
struct CaptionRow {
    // Both the lookup key and the text shown in English, so rewording it here means changing the
    // calls that pass it as well. It must not be null, since strcmp reads it. Punctuation and line
    // breaks belong to the key: "Create report" and "Create report…" are two rows, and the "Save
    // anyway?" text is found only with its leading line breaks.
    const char* en;
    // A translation needs the same numbered markers as the English cell, though their order in the
    // sentence is free. QString::arg replaces the lowest number still present, so if the German
    // cell of the "Preset" row lost its %1, the first value would land in the place of %2.
    const char* de;
    // Neighbouring string literals without a comma between them are joined into one cell, as the
    // long rows do. A comma forgotten between two languages therefore still compiles: the two
    // texts merge, the later ones move up a column, and es is left null.
    const char* fr;
    // A row with too few cells leaves this pointer null, because aggregate initialisation zeroes
    // what is not given. QString::fromUtf8 turns null into an empty string, so a Spanish screen
    // would then show nothing instead of falling back to the English text.
    const char* es;
};

// clang-format off
constexpr CaptionRow kCaptions[] = {
    // Exports to files (viewer and multi-point window).
    {"Export graph…", "Grafik exportieren…", "Exporter le graphique…", "Exportar gráfico…"},
    {"Export all…", "Alles exportieren…", "Tout exporter…", "Exportar todo…"},
    {"Export histograms…", "Histogramme exportieren…", "Exporter les histogrammes…", "Exportar histogramas…"},
    {"Export values…", "Werte exportieren…", "Exporter les valeurs…", "Exportar valores…"},
    {"Export chart…", "Diagramm exportieren…", "Exporter le diagramme…", "Exportar diagrama…"},
    {"Text (*.txt)", "Text (*.txt)", "Texte (*.txt)", "Texto (*.txt)"},
    {"Excel workbook (*.xlsx)", "Excel-Arbeitsmappe (*.xlsx)", "Classeur Excel (*.xlsx)", "Libro de Excel (*.xlsx)"},
    {"%1 charts make a picture too large to save; export single charts instead.",
     "%1 Diagramme ergeben ein zu großes Bild; bitte einzelne Diagramme exportieren.",
     "%1 diagrammes donnent une image trop grande ; exportez plutôt les diagrammes un par un.",
     "%1 diagramas dan una imagen demasiado grande; exporte los diagramas uno por uno."},
    {"%1: pictures are saved as .png, .svg or .pdf", "%1: Bilder werden als .png, .svg oder .pdf gespeichert",
     "%1 : les images sont enregistrées en .png, .svg ou .pdf", "%1: las imágenes se guardan como .png, .svg o .pdf"},
    {"Resolution: 1 to %1 times %2 x %3 pixels", "Auflösung: 1- bis %1-fach %2 x %3 Pixel",
     "Résolution : 1 à %1 fois %2 x %3 pixels", "Resolución: de 1 a %1 veces %2 x %3 píxeles"},
    {"\"%1\" is not a factor from 1 to %2.", "„%1“ ist kein Faktor von 1 bis %2.",
     "« %1 » n'est pas un facteur de 1 à %2.", "«%1» no es un factor de 1 a %2."},

    {"Create report…", "Bericht erstellen…", "Créer un rapport…", "Crear informe…"},
    {"%1 charts make a picture too large for the clipboard; copy single charts instead.",
     "%1 Diagramme ergeben ein zu großes Bild für die Zwischenablage; bitte einzelne Diagramme kopieren.",
     "%1 diagrammes donnent une image trop grande pour le presse-papiers ; copiez plutôt les diagrammes un par un.",
     "%1 diagramas dan una imagen demasiado grande para el portapapeles; copie los diagramas uno por uno."},

    // Export values window.
    {"Export values", "Werte exportieren", "Exporter les valeurs", "Exportar valores"},
    {"Samples", "Messwerte", "Échantillons", "Muestras"},
    {"The visible range", "Der sichtbare Bereich", "La plage visible", "El intervalo visible"},
    {"The whole recording", "Die ganze Aufzeichnung", "L'enregistrement entier", "Toda la grabación"},
    {"Semicolon ;", "Semikolon ;", "Point-virgule ;", "Punto y coma ;"},
    {"Tab", "Tabulator", "Tabulation", "Tabulador"},
    {"Comma ,", "Komma ,", "Virgule ,", "Coma ,"},
    {"Point .", "Punkt .", "Point .", "Punto ."},
    {"Local date and time", "Lokales Datum und Uhrzeit", "Date et heure locales", "Fecha y hora locales"},
    {"UTF-8 byte-order mark", "UTF-8-Byte-Order-Mark (BOM)", "Indicateur d'ordre des octets UTF-8 (BOM)",
     "Marca de orden de bytes UTF-8 (BOM)"},
    {"Field separator:", "Feldtrenner:", "Séparateur de champs :", "Separador de campos:"},
    {"Decimal separator:", "Dezimaltrenner:", "Séparateur décimal :", "Separador decimal:"},
    {"Time stamps:", "Zeitstempel:", "Horodatage :", "Marcas de tiempo:"},

    // Report window.
    {"Create report", "Bericht erstellen", "Créer un rapport", "Crear informe"},
    {"Sections", "Abschnitte", "Sections", "Secciones"},
    {"Graph of the view", "Grafik der Ansicht", "Graphique de la vue", "Gráfico de la vista"},
    {"A section per comment", "Ein Abschnitt je Kommentar", "Une section par commentaire", "Una sección por comentario"},
    {"Statistics of the shown channels", "Statistik der angezeigten Kanäle", "Statistiques des canaux affichés",
     "Estadísticas de los canales mostrados"},
    {"Multi-point charts", "Mehrpunkt-Diagramme", "Diagrammes multipoints", "Diagramas multipunto"},
    {"GPS track", "GPS-Track", "Trace GPS", "Ruta GPS"},
    {"Window of each comment", "Zeitfenster jedes Kommentars", "Fenêtre de chaque commentaire",
     "Ventana de cada comentario"},
    {"From the comment to the next one (at most 10 min)", "Vom Kommentar bis zum nächsten (höchstens 10 min)",
     "Du commentaire au suivant (10 min au plus)", "Del comentario al siguiente (como máximo 10 min)"},
    {"The value window below", "Das Wertefenster unten", "La fenêtre de valeurs ci-dessous",
     "La ventana de valores de abajo"},
    {"Also the window of the summary's values", "Auch das Fenster der Werte in der Übersicht",
     "Aussi la fenêtre des valeurs du résumé", "También la ventana de los valores del resumen"},
    {"Title page", "Titelseite", "Page de titre", "Portada"},
    {"Client", "Auftraggeber", "Client", "Cliente"},
    {"Address", "Adresse", "Adresse", "Dirección"},
    {"Consultant", "Berater", "Consultant", "Asesor"},
    {"Remarks", "Bemerkungen", "Remarques", "Observaciones"},
    {"Logo", "Logo", "Logo", "Logotipo"},
    {"Images (%1)", "Bilder (%1)", "Images (%1)", "Imágenes (%1)"},
    {"Summary table", "Übersichtstabelle", "Tableau récapitulatif", "Tabla resumen"},
    {"Report written: %1\n\nOpen it now?", "Bericht geschrieben: %1\n\nJetzt öffnen?",
     "Rapport écrit : %1\n\nL'ouvrir maintenant ?", "Informe escrito: %1\n\n¿Abrirlo ahora?"},
    {"Files", "Dateien", "Fichiers", "Archivos"},
    {"none", "keine", "aucun", "ninguno"},
    {"GPX track", "GPX-Track", "Trace GPX", "Ruta GPX"},
    {"Add…", "Hinzufügen…", "Ajouter…", "Añadir…"},
    {"Multi-point (*.?PM *.?pm)", "Mehrpunkt (*.?PM *.?pm)", "Multipoint (*.?PM *.?pm)", "Multipunto (*.?PM *.?pm)"},

    // Playing spoken notes.
    {"Could not play \"%1\": the player \"%2\" cannot be started\n\n%3",
     "„%1“ kann nicht abgespielt werden: Das Abspielprogramm „%2“ lässt sich nicht starten\n\n%3",
     "Impossible de lire « %1 » : le lecteur « %2 » ne peut pas être lancé\n\n%3",
     "No se puede reproducir «%1»: el reproductor «%2» no se puede iniciar\n\n%3"},
    {"Could not play \"%1\": the player \"%2\" ended abnormally\n\n%3",
     "„%1“ kann nicht abgespielt werden: Das Abspielprogramm „%2“ wurde unerwartet beendet\n\n%3",
     "Impossible de lire « %1 » : le lecteur « %2 » s'est arrêté anormalement\n\n%3",
     "No se puede reproducir «%1»: el reproductor «%2» terminó de forma anómala\n\n%3"},
    {"Could not play \"%1\": %2\n\n%3 (exit code %4)%5", "„%1“ kann nicht abgespielt werden: %2\n\n%3 (Exit-Code %4)%5",
     "Impossible de lire « %1 » : %2\n\n%3 (code de sortie %4)%5",
     "No se puede reproducir «%1»: %2\n\n%3 (código de salida %4)%5"},
    {"no sound device", "kein Audiogerät", "aucun périphérique audio", "no hay dispositivo de sonido"},
    {"the sound device is busy", "das Audiogerät ist belegt", "le périphérique audio est occupé",
     "el dispositivo de sonido está ocupado"},
    {"the file cannot be read", "die Datei kann nicht gelesen werden", "le fichier ne peut pas être lu",
     "el archivo no se puede leer"},
    {"the file is no sound file the player knows", "die Datei ist keine dem Abspielprogramm bekannte Audiodatei",
     "le fichier n'est pas un fichier audio connu du lecteur", "el archivo no es un archivo de sonido que el reproductor conozca"},
    {"the player ended with exit code %1", "das Abspielprogramm endete mit Exit-Code %1",
     "le lecteur s'est terminé avec le code de sortie %1", "el reproductor terminó con el código de salida %1"},

    {"\r\n\r\nSave anyway? The notes keep their references, but their sound files will be missing there.",
     "\r\n\r\nTrotzdem speichern? Die Notizen behalten ihre Verweise, aber ihre Audiodateien werden dort fehlen.",
     "\r\n\r\nEnregistrer quand même ? Les notes gardent leurs références, mais leurs fichiers audio y manqueront.",
     "\r\n\r\n¿Guardar de todos modos? Las notas conservan sus referencias, pero allí faltarán sus archivos de sonido."},

    // The manual.
    {"Manual", "Handbuch", "Manuel", "Manual"},
    {"KAVsoft – Manual", "KAVsoft – Handbuch", "KAVsoft – Manuel", "KAVsoft – Manual"},
    {"The manual is not installed; looked for it in:\n", "Das Handbuch ist nicht installiert; gesucht wurde in:\n",
     "Le manuel n'est pas installé ; il a été cherché dans :\n", "El manual no está instalado; se buscó en:\n"},

    // Messages.
    {"\"%1\" is not a valid integer value.", "„%1“ ist keine gültige ganze Zahl.",
     "« %1 » n'est pas un nombre entier valide.", "«%1» no es un número entero válido."},
    {"Preset \"%1\": %2", "Voreinstellung „%1“: %2", "Préréglage « %1 » : %2", "Preajuste «%1»: %2"},
    {"Not enough memory for this action", "Nicht genug Speicher für diese Aktion",
     "Mémoire insuffisante pour cette action", "No hay memoria suficiente para esta acción"},
    {"The changes were not written to \"%1\" and are still unsaved.\nUse \"%2\" to save them as a log file.",
     "Die Änderungen wurden nicht in „%1“ geschrieben und sind noch nicht gespeichert.\n"
     "Mit „%2“ lassen sie sich als Logdatei speichern.",
     "Les modifications n'ont pas été écrites dans « %1 » et ne sont pas encore enregistrées.\n"
     "Utilisez « %2 » pour les enregistrer comme fichier journal.",
     "Los cambios no se escribieron en «%1» y siguen sin guardar.\n"
     "Use «%2» para guardarlos como archivo de registro."},
    {"The example inputs are too close together to fit a formula through them; the formula was not changed.",
     "Die Beispieleingaben liegen zu nah beieinander, um eine Formel hindurchzulegen; die Formel wurde nicht "
     "geändert.",
     "Les exemples saisis sont trop proches pour y faire passer une formule ; la formule n'a pas été modifiée.",
     "Los ejemplos introducidos están demasiado juntos para ajustar una fórmula; la fórmula no se cambió."},

    // Outputs checked against the inputs; long texts in the PDF report.
    {"a recording", "eine Aufzeichnung", "un enregistrement", "una grabación"},
    {"a GPX track", "eine GPX-Spur", "une trace GPX", "una traza GPX"},
    {"a multi-point file", "eine Mehrpunktdatei", "un fichier multipoint", "un archivo multipunto"},
    {"a sound file", "eine Tondatei", "un fichier son", "un archivo de sonido"},
    {"\"%1\" is also an input of this command (\"%2\"); it is not overwritten. Write the output to another file.",
     "„%1“ ist auch eine Eingabe dieses Befehls („%2“); sie wird nicht überschrieben. Bitte die Ausgabe in eine andere "
     "Datei schreiben.",
     "« %1 » est aussi une entrée de cette commande (« %2 ») ; il n'est pas écrasé. Écrivez la sortie dans un autre "
     "fichier.",
     "«%1» también es una entrada de este comando («%2»); no se sobrescribe. Escriba la salida en otro archivo."},
    {"\"%1\" is %2; it is not replaced by a file of another kind. Write the output to another file.",
     "„%1“ ist %2; sie wird nicht durch eine Datei anderer Art ersetzt. Bitte die Ausgabe in eine andere Datei "
     "schreiben.",
     "« %1 » est %2 ; il n'est pas remplacé par un fichier d'un autre type. Écrivez la sortie dans un autre fichier.",
     "«%1» es %2; no se reemplaza por un archivo de otro tipo. Escriba la salida en otro archivo."},
    {"(shortened: %1 of %2 characters; the ODT and HTML reports hold the whole text)",
     "(gekürzt: %1 von %2 Zeichen; der ODT- und der HTML-Bericht enthalten den ganzen Text)",
     "(abrégé : %1 caractères sur %2 ; les rapports ODT et HTML contiennent le texte entier)",
     "(abreviado: %1 de %2 caracteres; los informes ODT y HTML contienen el texto completo)"},
};
// clang-format on

}  // namespace

// Returns a new QString on each call, with markers such as %1 still unfilled. The argument must be
// a null-terminated UTF-8 string and not null, as strcmp reads it unchecked. With German current,
// Caption("Tab") matches the row for "Tab" and returns "Tabulator"; with Italian current the same
// call returns "Tab".
QString Caption(const char* english) {
    // Read once before the scan, so that one call works with one language even if another thread
    // sets a new one meanwhile.
    const int language = CurrentLanguage();
    // Rows are tried in table order and the first match returns, so a second row with the same
    // English text would never be reached. An unknown key costs a full pass.
    for (const CaptionRow& row : kCaptions) {
        // The comparison is by bytes, so case, blanks and the ellipsis character count: "Export
        // all..." with three points finds no row. Comparing the pointers would not do, because
        // equal literals in different source files need not share an address.
        if (std::strcmp(row.en, english) != 0) continue;
        switch (language) {
        case LangGerman: return QString::fromUtf8(row.de);
        case LangFrench: return QString::fromUtf8(row.fr);
        case LangSpanish: return QString::fromUtf8(row.es);
        // English and Italian both end up here. A further language needs a column in the table and
        // a case above, or it reads as English.
        default: return QString::fromUtf8(row.en);
        }
    }
    // No row matched, and the key is returned without any error. A key that differs from its row
    // by one letter therefore shows up only as an English text among German, French or Spanish
    // ones.
    return QString::fromUtf8(english);
}

// Goes by the table alone, so the list is the same whatever language is set. A key that stood in
// two rows would be listed twice, although Caption would use only the first.
QStringList CaptionKeys() {
    QStringList keys;
    for (const CaptionRow& row : kCaptions) keys << QString::fromUtf8(row.en);
    return keys;
}

}  // namespace kav
