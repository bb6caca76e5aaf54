#include "app/WindowLook.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QSet>
#include <QWidget>
#include <initializer_list>
#include <span>
#include <utility>

namespace srdo {

namespace {

// One line of a window's look: the controls it is for and what it gives them. A
// control takes every line that names it, the later lines over the earlier ones, like
// the rules of a cascade: a line says what a control itself shows, and the controls
// inside it keep their own look (a colour or font given to a group box is not given
// to the fields in it).
struct LookLine {
    const char* cls = nullptr;     // the control is of this class or derives from it
    const char* name = nullptr;    // the control's objectName
    const char* within = nullptr;  // the objectName of a control it is inside
    const char* family = nullptr;  // a face of its own instead of the window's faces
    int pixels = 0;                // a font size of its own, in pixels
    QRgb text = 0;                 // a text colour
    QRgb background = 0;           // a background colour
};

constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kNavy = 0xff000080;
constexpr const char* kChinese = "Noto Sans CJK SC";

// Every window's text is DejaVu Sans 11 pixels high, with the Simplified Chinese face
// for the glyphs that DejaVu lacks.
constexpr int kWindowPixels = 11;

const LookLine kForm1[] = {
    {.cls = "QPushButton", .family = kChinese, .pixels = 13},
    {.cls = "QCheckBox", .family = kChinese, .pixels = 13},
    {.name = "Label9", .family = kChinese, .pixels = 13},
    {.name = "Label10", .family = kChinese, .pixels = 13},
    {.name = "LabelPeriodNote", .family = kChinese, .pixels = 13},
    {.cls = "QComboBox", .text = kBlue},
    {.name = "EditModelVer", .text = kBlue},
    {.name = "EditID", .text = kBlue},
    {.cls = "QPlainTextEdit", .pixels = 13},
    {.name = "GroupBox1", .text = kNavy},
    {.name = "GroupBox3", .text = kNavy},
    {.name = "ParaModel", .text = kNavy},
    {.name = "ParaID", .text = kNavy},
    {.name = "ParaChnn", .text = kNavy},
    {.name = "ParaAriBaud", .text = kNavy},
    {.name = "ParaSerialBaud", .text = kNavy},
    {.name = "ParaSerialParity", .text = kNavy},
    {.name = "GroupBox2", .pixels = 12, .background = 0xffc0dcc0},
    {.name = "Panel2", .background = 0xffb9d1ea},
    {.name = "CheckTrtt", .background = 0xffc0c0c0},
    {.name = "Panel6", .text = 0xffff0000},
};

const LookLine kForm2[] = {
    {.name = "Radio_Chinese", .family = kChinese, .pixels = 19},
    {.name = "Radio_English", .pixels = 16},
};

const LookLine kSerial[] = {
    {.cls = "QComboBox", .text = kBlue},
};

const LookLine kAbout[] = {
    {.name = "Panel1", .background = 0xffb4b4b4},
    {.name = "Label1", .pixels = 21, .text = kBlue},
    {.name = "ProductName", .text = kBlue},
    {.name = "WebAddressLabel", .text = kBlue},
    {.name = "Version", .pixels = 15, .text = kBlue},
    {.name = "OKButton", .text = 0xffffff00},
};

const LookLine kTest[] = {
    {.cls = "QPushButton", .within = "GroupBox3", .family = kChinese},
};

std::span<const LookLine> linesOf(Look look) {
    switch (look) {
        case Look::Form1:
            return kForm1;
        case Look::Form2:
            return kForm2;
        case Look::Serial:
            return kSerial;
        case Look::About:
            return kAbout;
        case Look::Test:
            return kTest;
        case Look::Progress:
            break;
    }
    return {};
}

bool isInside(const QWidget* w, const char* name) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == QLatin1String(name)) return true;
    return false;
}

bool takes(const QWidget* w, const LookLine& line) {
    return (!line.cls || w->inherits(line.cls)) &&
           (!line.name || w->objectName() == QLatin1String(line.name)) &&
           (!line.within || isInside(w, line.within));
}

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text,
                                              QPalette::ButtonText, QPalette::PlaceholderText};
constexpr QPalette::ColorRole kBackgroundRoles[] = {
    QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light, QPalette::Dark};

// Each role in its colour in every state, the control disabled too.
void give(QPalette& p, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
    for (QPalette::ColorGroup g : kGroups)
        for (const auto& [r, c] : roles) p.setColor(g, r, c);
}

// The text in colour c, as the control's own role and the roles its parts draw with; a
// placeholder at half strength.
void giveText(QPalette& p, const QWidget* w, QColor c) {
    QColor half = c;
    half.setAlpha((c.alpha() + 1) / 2);
    give(p, {{QPalette::WindowText, c},
             {QPalette::Text, c},
             {QPalette::ButtonText, c},
             {w->foregroundRole(), c},
             {QPalette::PlaceholderText, half}});
}

// The background in colour c, the field and button faces too, and a sunken or raised
// frame in shades of it.
void giveBackground(QPalette& p, const QWidget* w, QColor c) {
    give(p, {{QPalette::Window, c},
             {QPalette::Base, c},
             {QPalette::Button, c},
             {w->backgroundRole(), c},
             {QPalette::Light, c.lighter(115)},
             {QPalette::Dark, c.darker(150)}});
}

// Roles that w has taken from a parent with a look of its own go back to the
// application's colours for a control of its class.
template <size_t N>
bool unInherit(QPalette& p, const QWidget* w, const QPalette::ColorRole (&roles)[N]) {
    const QPalette plain = QApplication::palette(w);
    bool changed = false;
    for (QPalette::ColorGroup g : kGroups)
        for (QPalette::ColorRole r : roles)
            if (p.color(g, r) != plain.color(g, r)) {
                p.setColor(g, r, plain.color(g, r));
                changed = true;
            }
    return changed;
}

bool isFieldOfList(const QWidget* w) {
    const auto* list = qobject_cast<const QComboBox*>(w->parentWidget());
    return list && list->lineEdit() == w;
}

QFont windowFaces(QFont font) {
    font.setFamilies({QStringLiteral("DejaVu Sans"), QLatin1String(kChinese)});
    return font;
}

QFont windowFont(QFont font) {
    font = windowFaces(font);
    font.setPixelSize(kWindowPixels);
    return font;
}

void lookOne(QWidget* w, std::span<const LookLine> lines) {
    QFont font = windowFont(w->font());
    QRgb text = 0, background = 0;
    for (const LookLine& line : lines) {
        if (!takes(w, line)) continue;
        if (line.family) font.setFamilies({QLatin1String(line.family)});
        if (line.pixels) font.setPixelSize(line.pixels);
        if (line.text) text = line.text;
        if (line.background) background = line.background;
    }
    // A control whose parent already has this font keeps it by inheritance.
    if (font != w->font() || font.families() != w->font().families()) w->setFont(font);

    QPalette p = w->palette();
    bool changed = false;
    if (isFieldOfList(w)) {
        // A list's edit field is part of the list: it shows the list's text colour.
    } else if (text) {
        giveText(p, w, QColor::fromRgb(text));
        changed = true;
    } else if (w->parentWidget()) {
        changed = unInherit(p, w, kTextRoles);
    }
    if (background) {
        giveBackground(p, w, QColor::fromRgb(background));
        w->setAutoFillBackground(true);
        changed = true;
    } else if (w->parentWidget()) {
        changed = unInherit(p, w, kBackgroundRoles) || changed;
    }
    if (changed) w->setPalette(p);
}

// Keeps the look of the controls added to a window after it was built: each one that
// joins takes the window's look when it is polished (before it is first shown).
class LookKeeper : public QObject {
public:
    LookKeeper(QWidget* window, Look look) : QObject(window), lines_(linesOf(look)) {}

    // o has its look already (taken with the window's): only its children to come are
    // looked after.
    void watch(QObject* o) { o->installEventFilter(this); }
    // o joined later: it takes the look when it is polished.
    void watchNew(QObject* o) {
        pending_.insert(o);
        o->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (child->isWidgetType()) watchNew(child);
        } else if (e->type() == QEvent::Polish && pending_.remove(o)) {
            lookOne(static_cast<QWidget*>(o), lines_);
        }
        return false;
    }

private:
    std::span<const LookLine> lines_;
    QSet<QObject*> pending_;
};

}  // namespace

void applyApplicationFont() {
    QApplication::setFont(windowFaces(QApplication::font()));
}

void applyWindowFont(QWidget* w) {
    w->setFont(windowFont(w->font()));
}

void applyLook(QWidget* w, Look look) {
    const std::span<const LookLine> lines = linesOf(look);
    auto* keeper = new LookKeeper(w, look);
    lookOne(w, lines);
    keeper->watch(w);
    // Parents before their children: a child sees the font and colours its parent ends with.
    for (QWidget* c : w->findChildren<QWidget*>()) {
        lookOne(c, lines);
        keeper->watch(c);
    }
}

void setTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    giveText(p, w, c);
    w->setPalette(p);
}

void clearTextColour(QWidget* w) {
    QPalette p = w->palette();
    if (unInherit(p, w, kTextRoles)) w->setPalette(p);
}

}  // namespace srdo
