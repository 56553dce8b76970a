#pragma once

#include <qqmlintegration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace tavik {

// One of the program's SVG icons, painted in one colour.
//
// The icons are drawn in a single colour; only their shape (alpha) counts, and the item fills
// it with `color`. Painted on the CPU, so it works with the software scene graph too.
class SvgIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // Path under the icon folder, e.g. "settings.svg" or "direction/up.svg", or a resource
    // path (":/…" or "qrc:/…").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY sourceChanged)

public:
    explicit SvgIcon(QQuickItem* parent = nullptr);

    [[nodiscard]] QString source() const { return m_source; }
    void setSource(const QString& source);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] bool valid() const;

    void paint(QPainter* painter) override;

    // The icon's shape at a pixel size, white with its alpha; cached per path and size.
    [[nodiscard]] static QImage shape(const QString& source, QSize pixels);
    [[nodiscard]] static QString resourcePath(const QString& source);

Q_SIGNALS:
    void sourceChanged();
    void colorChanged();

private:
    QString m_source;
    QColor m_color{Qt::black};
};

}  // namespace tavik
