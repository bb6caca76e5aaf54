// How the windows look: their fonts, text colours and backgrounds, set as plain fonts
// and palettes on the controls (a style sheet would have every control styled through
// Qt's style sheet style, which makes building and painting a window slower).
#pragma once

#include <QColor>

class QWidget;

namespace srdo {

enum class Look { Form1, Form2, Serial, Progress, About, Test };

// The application's font (message boxes, menus) in the windows' faces, its size kept:
// DejaVu Sans, and for the Chinese texts, which are Simplified, the Simplified face of
// Noto Sans CJK rather than the first Chinese face the font setup lists.
void applyApplicationFont();

// Gives window w the windows' font before its controls are made, so that they are made
// in it: a font given to a built window goes to each control, and each lays out its text
// again.
void applyWindowFont(QWidget* w);

// Gives window w and every control in it its look, and each control added to it later
// (a box or dialog it owns, a button added to a panel) once that control is polished.
void applyLook(QWidget* w, Look look);

// A control's text in colour c, or back in the colour its look gives it.
void setTextColour(QWidget* w, const QColor& c);
void clearTextColour(QWidget* w);

}  // namespace srdo
