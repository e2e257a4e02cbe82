// The Timer page of the settings editor: the analyser's clock, a timed switch-on and switch-off.
#include "gui/config/kavsetform.h"

#include "core/model/datetime.h"
#include "core/text/messages.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kav {

namespace {

// Builds a spin box that runs from 0 to max inclusive. The range is set before the value because
// setValue clamps to the range in force.
QSpinBox* Spin(QWidget* parent, const char* name, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setValue(value);
    return s;
}

QDateEdit* DateEdit(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    return d;
}

// The button gets no text here; SetTimerCaptions supplies it. Joining the group is what makes the
// choice exclusive, since a QButtonGroup keeps at most one button checked by default.
QRadioButton* Radio(QWidget* parent, const char* name, QButtonGroup* group) {
    auto* r = new QRadioButton(parent);
    r->setObjectName(QString::fromLatin1(name));
    group->addButton(r);
    return r;
}

// A date edit and three spin edits in one row.
QWidget* DateTimeRow(QWidget* parent, QDateEdit* d, QSpinBox* h, QSpinBox* m, QSpinBox* s) {
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{d, h, m, s}) {
        // The edits were created as children of the group box. They move to the row here, so from
        // now on the row, not the box, is their direct parent and deletes them.
        w->setParent(row);
        l->addWidget(w);
    }
    l->addStretch(1);
    return row;
}

}  // namespace

// Notebook and Timer2 must exist before this runs: the page is added to the one, and the closing
// Timer2Timer call sets the interval of the other. Start values and checked buttons are set before
// the signals are connected, so no handler runs while some controls are still null.
void TKAVSetF::BuildTimerPage() {
    Timerpage = new QWidget(Notebook);
    Timerpage->setObjectName(QStringLiteral("Timerpage"));
    Notebook->addTab(Timerpage, QStringLiteral("Timer"));
    auto* page = new QVBoxLayout(Timerpage);

    // The analyser's clock.
    ZeitBox = new QGroupBox(Timerpage);
    ZeitBox->setObjectName(QStringLiteral("ZeitBox"));
    auto* zeitGroup = new QButtonGroup(ZeitBox);
    vomPCButton = Radio(ZeitBox, "vomPCButton", zeitGroup);
    vomPCButton->setChecked(true);
    manuellbutton = Radio(ZeitBox, "manuellbutton", zeitGroup);
    Zeit_Datum = DateEdit(ZeitBox, "Zeit_Datum");
    // These start values are soon replaced: vomPCButton is checked, so the Timer2Timer call at the
    // end writes the PC's time over them.
    Zeit_Std = Spin(ZeitBox, "Zeit_Std", 23, 1);
    Zeit_Min = Spin(ZeitBox, "Zeit_Min", 59, 59);
    Zeit_Sek = Spin(ZeitBox, "Zeit_Sek", 59, 1);
    auto* zeit = new QVBoxLayout(ZeitBox);
    zeit->addWidget(vomPCButton);
    zeit->addWidget(manuellbutton);
    zeit->addWidget(DateTimeRow(ZeitBox, Zeit_Datum, Zeit_Std, Zeit_Min, Zeit_Sek));
    page->addWidget(ZeitBox);

    // Timed switch-on.
    EinschaltBox = new QGroupBox(Timerpage);
    EinschaltBox->setObjectName(QStringLiteral("EinschaltBox"));
    auto* einGroup = new QButtonGroup(EinschaltBox);
    Einschalt_Schalter = Radio(EinschaltBox, "Einschalt_Schalter", einGroup);
    Einschalt_Schalter->setChecked(true);
    Einschalt_Zeit = Radio(EinschaltBox, "Einschalt_Zeit", einGroup);
    Einschalt_Datum = DateEdit(EinschaltBox, "Einschalt_Datum");
    Einschalt_Std = Spin(EinschaltBox, "Einschalt_Std", 23, 0);
    Einschalt_Min = Spin(EinschaltBox, "Einschalt_Min", 59, 59);
    Einschalt_Sek = Spin(EinschaltBox, "Einschalt_Sek", 59, 0);
    auto* ein = new QVBoxLayout(EinschaltBox);
    ein->addWidget(Einschalt_Schalter);
    ein->addWidget(Einschalt_Zeit);
    ein->addWidget(DateTimeRow(EinschaltBox, Einschalt_Datum, Einschalt_Std, Einschalt_Min, Einschalt_Sek));
    page->addWidget(EinschaltBox);

    // Timed switch-off.
    AusschaltBox = new QGroupBox(Timerpage);
    AusschaltBox->setObjectName(QStringLiteral("AusschaltBox"));
    auto* ausGroup = new QButtonGroup(AusschaltBox);
    Ausschalt_Normal = Radio(AusschaltBox, "Ausschalt_Normal", ausGroup);
    Ausschalt_Normal->setChecked(true);
    Ausschalt_24h = Radio(AusschaltBox, "Ausschalt_24h", ausGroup);
    Ausschalt_36h = Radio(AusschaltBox, "Ausschalt_36h", ausGroup);
    Ausschalt_nh = Radio(AusschaltBox, "Ausschalt_nh", ausGroup);
    Ausschalt_nh_edit = Spin(AusschaltBox, "Ausschalt_nh_edit", 100, 0);
    Ausschalt_nh_lb = new QLabel(AusschaltBox);
    Ausschalt_nh_lb->setObjectName(QStringLiteral("Ausschalt_nh_lb"));
    Ausschalt_nd = Radio(AusschaltBox, "Ausschalt_nd", ausGroup);
    Ausschalt_nd_edit = Spin(AusschaltBox, "Ausschalt_nd_edit", 100, 0);
    Ausschalt_nd_lb = new QLabel(AusschaltBox);
    Ausschalt_nd_lb->setObjectName(QStringLiteral("Ausschalt_nd_lb"));
    Ausschalt_zeit = Radio(AusschaltBox, "Ausschalt_zeit", ausGroup);
    Ausschalt_Datum = DateEdit(AusschaltBox, "Ausschalt_Datum");
    Ausschalt_Std = Spin(AusschaltBox, "Ausschalt_Std", 23, 0);
    Ausschalt_Min = Spin(AusschaltBox, "Ausschalt_Min", 59, 0);
    Ausschalt_Sek = Spin(AusschaltBox, "Ausschalt_Sek", 59, 0);
    auto* aus = new QGridLayout(AusschaltBox);
    aus->addWidget(Ausschalt_Normal, 0, 0, 1, 3);
    aus->addWidget(Ausschalt_24h, 1, 0, 1, 3);
    aus->addWidget(Ausschalt_36h, 2, 0, 1, 3);
    aus->addWidget(Ausschalt_nh, 3, 0);
    aus->addWidget(Ausschalt_nh_edit, 3, 1);
    aus->addWidget(Ausschalt_nh_lb, 3, 2);
    aus->addWidget(Ausschalt_nd, 4, 0);
    aus->addWidget(Ausschalt_nd_edit, 4, 1);
    aus->addWidget(Ausschalt_nd_lb, 4, 2);
    aus->addWidget(Ausschalt_zeit, 5, 0, 1, 3);
    aus->addWidget(DateTimeRow(AusschaltBox, Ausschalt_Datum, Ausschalt_Std, Ausschalt_Min, Ausschalt_Sek), 6, 0, 1, 4);
    // The empty fourth column takes up the spare width, so button, number and label of a row stay
    // together on the left.
    aus->setColumnStretch(3, 1);
    page->addWidget(AusschaltBox);
    page->addStretch(1);

    // The change handlers are not connected yet, so the greyed state that fits the default buttons
    // has to be set by hand. It must match what manuellbuttonChange, Einschalt_ZeitChange and
    // Ausschalt_zeitChange would set for unchecked buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{Zeit_Datum, Zeit_Std, Zeit_Min, Zeit_Sek, Einschalt_Datum,
                                                      Einschalt_Std, Einschalt_Min, Einschalt_Sek, Ausschalt_Datum,
                                                      Ausschalt_Std, Ausschalt_Min, Ausschalt_Sek})
        w->setEnabled(false);
    AusschaltBox->setEnabled(false);

    // A click on the number of hours or days, or on its label, chooses that row.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Ausschalt_nh_edit, Ausschalt_nh_lb, Ausschalt_nd_edit, Ausschalt_nd_lb}) {
        w->installEventFilter(this);
        // A click on the number lands on the line edit inside the spin box, not on the spin box
        // itself, so that child needs the filter as well. eventFilter maps it back to its parent.
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            if (QLineEdit* edit = spin->findChild<QLineEdit*>()) edit->installEventFilter(this);
    }

    // toggled fires on checking and on unchecking, so one connection per button covers both
    // directions; the handlers read the button's state instead of taking it as an argument.
    connect(manuellbutton, &QRadioButton::toggled, this, &TKAVSetF::manuellbuttonChange);
    connect(Einschalt_Zeit, &QRadioButton::toggled, this, &TKAVSetF::Einschalt_ZeitChange);
    connect(Ausschalt_zeit, &QRadioButton::toggled, this, &TKAVSetF::Ausschalt_zeitChange);
    for (QRadioButton* r : {Ausschalt_Normal, Ausschalt_24h, Ausschalt_36h, Ausschalt_nh, Ausschalt_nd})
        connect(r, &QRadioButton::toggled, this, &TKAVSetF::Ausschalt_Change);
    for (QSpinBox* s : {Ausschalt_nh_edit, Ausschalt_nd_edit})
        connect(s, &QSpinBox::valueChanged, this, &TKAVSetF::Ausschalt_Change);
    // Einschalt_DatumChange: the switch-on and clock controls move the computed switch-off.
    for (QDateEdit* d : {Einschalt_Datum, Zeit_Datum})
        connect(d, &QDateEdit::dateChanged, this, &TKAVSetF::Ausschalt_Change);
    for (QSpinBox* s : {Einschalt_Std, Einschalt_Min, Einschalt_Sek, Zeit_Std, Zeit_Min, Zeit_Sek})
        connect(s, &QSpinBox::valueChanged, this, &TKAVSetF::Ausschalt_Change);

    // Fills the clock row at once instead of leaving the start values until the first tick. The
    // Ausschalt_Change calls this sets off do nothing, because Ausschalt_Normal is checked.
    Timer2Timer();
}

// Needs the widgets from BuildTimerPage. The tab is looked up by its page, so its position in
// Notebook does not matter.
void TKAVSetF::SetTimerCaptions() {
    Notebook->setTabText(Notebook->indexOf(Timerpage), Msg(MsgId::Timer));
    ZeitBox->setTitle(Msg(MsgId::Date));
    vomPCButton->setText(Msg(MsgId::UsePCTime));
    manuellbutton->setText(Msg(MsgId::EnterManually));
    EinschaltBox->setTitle(Msg(MsgId::Start));
    Einschalt_Schalter->setText(Msg(MsgId::ToBeActivatedBySwitch));
    Einschalt_Zeit->setText(Msg(MsgId::AtGivenTime));
    // With this button disabled the user cannot pick a timed switch-on. AusschaltBox is enabled by
    // Einschalt_ZeitChange, so it stays greyed too unless code checks the button.
    Einschalt_Zeit->setEnabled(false);
    AusschaltBox->setTitle(Msg(MsgId::Stop));
    Ausschalt_Normal->setText(Msg(MsgId::SwitchOrEmptyBattery));
    Ausschalt_24h->setText(Msg(MsgId::After24Hours));
    Ausschalt_36h->setText(Msg(MsgId::After36Hours));
    Ausschalt_nh->setText(Msg(MsgId::After));
    Ausschalt_nh_lb->setText(Msg(MsgId::Hours177));
    Ausschalt_nd->setText(Msg(MsgId::After));
    Ausschalt_nd_lb->setText(Msg(MsgId::Days178));
    Ausschalt_zeit->setText(Msg(MsgId::AtGivenTime));
}

// Milliseconds are passed as 0, so the result stands for a whole second.
TDateTime TKAVSetF::DateTimeFromControls(const QDateEdit* date, const QSpinBox* h, const QSpinBox* m, const QSpinBox* s) {
    const QDate d = date->date();
    return EncodeDateTime({d.year(), d.month(), d.day(), h->value(), m->value(), s->value(), 0});
}

// The four controls are set one after another, and each one that changes emits its own signal.
// Handlers connected to them can therefore see a mix of old and new parts until the last call.
// Fractions of a second are not shown.
void TKAVSetF::ShowDateTime(TDateTime t, QDateEdit* date, QSpinBox* h, QSpinBox* m, QSpinBox* s) {
    const DateTimeParts p = DecodeDateTime(t);
    date->setDate(QDate(p.year, p.month, p.day));
    h->setValue(p.hour);
    m->setValue(p.minute);
    s->setValue(p.second);
}

// In PC mode the time is read afresh, because the controls only hold the time of the last tick. In
// manual mode the typed time is returned as it stands; it does not run on.
TDateTime TKAVSetF::ClockFromPage() const {
    return vomPCButton->isChecked() ? NowDateTime() : DateTimeFromControls(Zeit_Datum, Zeit_Std, Zeit_Min, Zeit_Sek);
}

// On a switch to manual the row keeps the time last shown, which gives the user a starting point
// to edit.
void TKAVSetF::manuellbuttonChange() {
    const bool manual = manuellbutton->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Zeit_Datum, Zeit_Std, Zeit_Min, Zeit_Sek}) w->setEnabled(manual);
}

void TKAVSetF::Timer2Timer() {
    const TDateTime now = NowDateTime();
    // Only in PC mode, or each tick would overwrite what the user is typing.
    if (vomPCButton->isChecked()) ShowDateTime(now, Zeit_Datum, Zeit_Std, Zeit_Min, Zeit_Sek);
    // The next tick close to the full second.
    const int ms = QTime::currentTime().msec();
    // At 40 ms past the second the wait is 960 ms and the next tick falls near the full second. At
    // 500 ms the raw 500 is raised to 900, so the next tick comes near 400 ms, then 300, closing
    // in by about 100 ms a tick. Without the lower bound a late tick could be followed almost at
    // once by another.
    Timer2->setInterval(std::clamp(1000 - ms, 900, 1100));
}

// The switch-off box depends on the timed switch-on as a whole. The state of the single controls
// inside it is kept apart: the date row there still follows Ausschalt_zeitChange.
void TKAVSetF::Einschalt_ZeitChange() {
    const bool on = Einschalt_Zeit->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{Einschalt_Datum, Einschalt_Std, Einschalt_Min, Einschalt_Sek, AusschaltBox})
        w->setEnabled(on);
}

void TKAVSetF::Ausschalt_zeitChange() {
    const bool on = Ausschalt_zeit->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Ausschalt_Datum, Ausschalt_Std, Ausschalt_Min, Ausschalt_Sek})
        w->setEnabled(on);
}

// Works out the switch-off from the switch-on controls and the chosen row, and shows it in the
// Ausschalt controls. Times count in days, so hours are divided by 24: a switch-on at 12:00 plus
// 30 hours adds 1.25 and gives 18:00 the next day. Changing rows can call this twice, once for
// each button, which does no harm as it recomputes from the current state. The controls it writes
// are not connected to it, so it does not call itself.
void TKAVSetF::Ausschalt_Change() {
    const TDateTime on = DateTimeFromControls(Einschalt_Datum, Einschalt_Std, Einschalt_Min, Einschalt_Sek);
    double off = 0;
    bool has = true;
    if (Ausschalt_24h->isChecked()) off = on + 1;
    else if (Ausschalt_36h->isChecked()) off = on + 1.5;
    else if (Ausschalt_nh->isChecked()) off = on + Ausschalt_nh_edit->value() / 24.0;
    else if (Ausschalt_nd->isChecked()) off = on + Ausschalt_nd_edit->value();
    else has = false;
    // With Ausschalt_Normal or Ausschalt_zeit chosen the controls are left alone, so a typed time
    // survives and the last computed one remains as a start for editing.
    if (has && off > 0) ShowDateTime(off, Ausschalt_Datum, Ausschalt_Std, Ausschalt_Min, Ausschalt_Sek);
}

// Checking the button emits toggled, so Ausschalt_Change runs and the shown switch-off follows the
// click.
bool TKAVSetF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        QObject* o = watched;
        if (o->parent() == Ausschalt_nh_edit || o->parent() == Ausschalt_nd_edit) o = o->parent();
        if (o == Ausschalt_nh_edit || o == Ausschalt_nh_lb) Ausschalt_nh->setChecked(true);
        if (o == Ausschalt_nd_edit || o == Ausschalt_nd_lb) Ausschalt_nd->setChecked(true);
    }
    // The press is passed on, not swallowed, so the same click still places the cursor or steps
    // the number.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kav
