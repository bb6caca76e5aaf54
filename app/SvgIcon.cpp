/*
 * Draws SVG files as icons through an icon engine that renders on request and caches the results.
 * A paint or size query goes to pixmap(), which looks in the cache, and on a miss calls draw() and
 * lets the style alter the picture for modes other than Normal. takeIcons() attaches such icons to
 * a window and its buttons.
 */
#include "app/SvgIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace srdo {

namespace {

class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(QString path) : path_(std::move(path)) {}

    // The copy gets the path alone; it starts with no renderer and an empty cache.
    QIconEngine* clone() const override { return new SvgIconEngine(path_); }
    QString key() const override { return QStringLiteral("srdo-svg"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Scaled to device pixels so the icon stays sharp: a 16x16 rect at ratio 2 asks for a
        // 32x32 pixmap.
        QSize size = rect.size();
        if (painter->device()) size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap pm = pixmap(size, mode, state);
        return pm.isNull() ? QSize() : pm.size();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        // The state is not in the key, so On and Off share one picture.
        const auto key = std::make_tuple(size.width(), size.height(), static_cast<int>(mode));
        if (auto it = drawn_.find(key); it != drawn_.end()) return it->second;
        QPixmap pm = draw(size);
        // Disabled, active and selected looks come from the style, as for any icon.
        if (!pm.isNull() && mode != QIcon::Normal) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!generated.isNull()) pm = generated;
        }
        // A null pixmap is kept as well, so a failed size is not tried again.
        drawn_[key] = pm;
        return pm;
    }

private:
    // The picture at size, its proportions kept, on a transparent ground.
    QPixmap draw(const QSize& size) {
        if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(path_);
        if (!renderer_->isValid()) return {};
        // A 48x24 picture asked for at 32x32 becomes 32x16; one so thin that a side rounds to 0
        // gives a null pixmap.
        QSize actual = renderer_->defaultSize();
        if (!actual.isNull()) actual.scale(size, Qt::KeepAspectRatio);
        if (actual.isEmpty()) return {};
        QImage img(actual, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show around the drawing.
        img.fill(0);
        QPainter p(&img);
        renderer_->render(&p);
        p.end();
        return QPixmap::fromImage(img);
    }

    QString path_;
    std::unique_ptr<QSvgRenderer> renderer_;
    std::map<std::tuple<int, int, int>, QPixmap> drawn_;
};

}  // namespace

QIcon svgIcon(const QString& path) {
    // QIcon takes ownership of the engine.
    return QIcon(new SvgIconEngine(path));
}

void takeIcons(QWidget* w) {
    if (const QString own = w->property("windowIconFile").toString(); !own.isEmpty())
        w->setWindowIcon(svgIcon(own));
    // The search goes through nested children too; a button without the property keeps the icon it
    // has.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (const QString file = b->property("iconFile").toString(); !file.isEmpty())
            b->setIcon(svgIcon(file));
    }
}

}  // namespace srdo
