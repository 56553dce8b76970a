#pragma once

#include <qqmlintegration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace tavik {

// The QR code of a text, black on white whatever the theme, centred in the item: whole device
// pixels per module where the item is large enough, so that a phone's camera reads it off the
// screen.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The modules per side, margin included; 0 without a code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] int modules() const { return m_code.width(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    QImage m_code;
};

}  // namespace tavik
